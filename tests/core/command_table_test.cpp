#include "core/command_table.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/support/run_task.h"

namespace trovik {
namespace {

struct ArgCase {
  const char* name;
  Json args;
  const char* error;  // nullptr: accepted
};
void PrintTo(const ArgCase& c, std::ostream* os) {
  *os << c.name;
}

class CommandTableArgs : public ::testing::TestWithParam<ArgCase> {};

TEST_P(CommandTableArgs, RejectsMissingOrMistypedArgumentsBeforeRunning) {
  VirtualClock clock;
  CommandTable table;
  int ran = 0;
  table.add("ble_connect", {{"deviceId", ArgType::Text}, {"timeoutMs", ArgType::UnsignedInteger}},
            [&](Json) -> Task<CommandResult> {
              ++ran;
              co_return Json(nullptr);
            });
  const ArgCase& c = GetParam();
  CommandResult r = testing::runToCompletion(clock, table.invoke("ble_connect", c.args));
  if (c.error == nullptr) {
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(ran, 1);
  } else {
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
    EXPECT_EQ(ran, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CommandTableArgs,
    ::testing::Values(
        ArgCase{"ok", {{"deviceId", "AA:BB"}, {"timeoutMs", 0}}, nullptr},
        ArgCase{
            "extra members are ignored", {{"deviceId", "AA"}, {"timeoutMs", 5}, {"x", 1}}, nullptr},
        ArgCase{"missing timeout",
                {{"deviceId", "AA"}},
                "invalid args `timeoutMs` for command `ble_connect`: missing required key"},
        ArgCase{"negative timeout",
                {{"deviceId", "AA"}, {"timeoutMs", -1}},
                "invalid args `timeoutMs` for command `ble_connect`: expected an unsigned integer"},
        ArgCase{"fractional timeout",
                {{"deviceId", "AA"}, {"timeoutMs", 1.5}},
                "invalid args `timeoutMs` for command `ble_connect`: expected an unsigned integer"},
        ArgCase{"id as number",
                {{"deviceId", 5}, {"timeoutMs", 1}},
                "invalid args `deviceId` for command `ble_connect`: expected a string"},
        ArgCase{"not an object", Json::array({1, 2}),
                "invalid args `args` for command `ble_connect`: expected a map"}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(CommandTable, UnknownCommandIsRefusedAndNullableArgumentsAccepted) {
  VirtualClock clock;
  CommandTable table;
  table.add("local_publish_state", {{"state", ArgType::Any, true}, {"enabled", ArgType::Boolean}},
            [](Json args) -> Task<CommandResult> { co_return args["enabled"]; });
  CommandResult unknown = testing::runToCompletion(clock, table.invoke("nope", Json::object()));
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error(), "command nope not found");
  CommandResult ok = testing::runToCompletion(
      clock, table.invoke("local_publish_state", {{"state", nullptr}, {"enabled", true}}));
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, Json(true));
}

// Regression: a command that threw (an outside answer read without checking its shape)
// ended the program from the page bridge's detached call.
TEST(CommandTable, ACommandThatThrowsFailsWithTheExceptionsText) {
  VirtualClock clock;
  CommandTable table;
  table.add("social_get_state", {}, [](Json) -> Task<CommandResult> {
    const Json row = Json::array();
    co_return row.value("id", Json());  // throws: value() of an array
  });
  CommandResult answer =
      testing::runToCompletion(clock, table.invoke("social_get_state", Json::object()));
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error().rfind("Unexpected error: ", 0), 0u) << answer.error();
}

TEST(CommandTable, EventsReachNamedAndCatchAllListenersUntilUnsubscribed) {
  CommandTable table;
  std::vector<std::string> seen;
  Subscription a =
      table.listen("ble:notify", [&](const Json& p) { seen.push_back("a" + p.dump()); });
  Subscription all =
      table.listenAll([&](const std::string& e, const Json&) { seen.push_back("all:" + e); });
  // A listener that removes another during delivery: the removed one hears nothing more.
  Subscription b;
  Subscription c = table.listen("ble:notify", [&](const Json&) {
    seen.push_back("c");
    b.reset();
  });
  b = table.listen("ble:notify", [&](const Json&) { seen.push_back("b"); });
  table.emit("ble:notify", 1);
  table.emit("ble:scan", 2);
  a.reset();
  table.emit("ble:notify", 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "all:ble:notify", "c", "all:ble:scan",
                                            "all:ble:notify", "c"}));
}

}  // namespace
}  // namespace trovik
