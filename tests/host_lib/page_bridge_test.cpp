/*
 * Drives the bridge between the page and the command table without a page: calls go in through
 * `invoke`, and answers and events are read from its signals. No event loop runs, so the tests
 * also rely on replies and events being delivered within the call that causes them. The fixture is
 * declared before the bridge in each test, since the bridge works on the fixture's table.
 */
#include "host/lib/page_bridge.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <memory>

#include "core/one_shot.h"

namespace trovik::host {
namespace {

struct Reply {
  int id;
  bool ok;
  Json value;
};

// The signal carries the value as JSON text. Parsing it lets the tests compare values, independent
// of spacing or key order.
Reply replyAt(const QSignalSpy& spy, int i) {
  const QList<QVariant> args = spy.at(i);
  return {args.at(0).toInt(), args.at(1).toBool(),
          Json::parse(args.at(2).toString().toStdString())};
}

// Three commands for the three ways a call can go: success at once, failure, and an answer that
// waits until the test sets `later`. The "slow" command captures `this`, so the fixture must not
// be copied or moved.
struct PageBridgeFixture {
  CommandTable table;
  OneShot<CommandResult> later;
  PageBridgeFixture() {
    table.add("echo", {{"value", ArgType::Any}},
              [](Json args) -> Task<CommandResult> { co_return args["value"]; });
    table.add("refuse", {}, [](Json) -> Task<CommandResult> { co_return fail("Not connected"); });
    table.add("slow", {}, [this](Json) -> Task<CommandResult> { co_return co_await later; });
  }
};

TEST(PageBridge, AnswersEachCallByIdWithTheResultOrTheErrorText) {
  PageBridgeFixture f;
  PageBridge bridge(f.table, {});
  QSignalSpy replies(&bridge, &PageBridge::replied);
  bridge.invoke(1, QStringLiteral("echo"), QStringLiteral(R"({"value":{"a":[1,2,"é"]}})"));
  bridge.invoke(2, QStringLiteral("refuse"), QStringLiteral("{}"));
  bridge.invoke(3, QStringLiteral("nope"), QStringLiteral("{}"));
  bridge.invoke(4, QStringLiteral("echo"), QStringLiteral("{}"));
  // Text that is not JSON still gets a reply, reported as a wrong `args` as a whole; the call
  // before it is valid JSON and is faulted for the missing key. Without a reply the page would
  // wait for that id forever.
  bridge.invoke(5, QStringLiteral("echo"), QStringLiteral("not json"));
  ASSERT_EQ(replies.count(), 5);
  const std::vector<std::tuple<int, bool, Json>> expected{
      {1, true, Json{{"a", {1, 2, "é"}}}},
      {2, false, "Not connected"},
      {3, false, "command nope not found"},
      {4, false, "invalid args `value` for command `echo`: missing required key"},
      {5, false, "invalid args `args` for command `echo`: expected a map"},
  };
  for (int i = 0; i < 5; ++i) {
    const Reply r = replyAt(replies, i);
    EXPECT_EQ(r.id, std::get<0>(expected[i]));
    EXPECT_EQ(r.ok, std::get<1>(expected[i]));
    EXPECT_EQ(r.value, std::get<2>(expected[i]));
  }
}

TEST(PageBridge, ALateAnswerComesWhenTheCommandFinishes) {
  PageBridgeFixture f;
  PageBridge bridge(f.table, {});
  QSignalSpy replies(&bridge, &PageBridge::replied);
  bridge.invoke(7, QStringLiteral("slow"), QStringLiteral("{}"));
  EXPECT_EQ(replies.count(), 0);
  // Resumes the suspended command, which sends its reply before `set` returns; the count is
  // checked right after.
  f.later.set(Json(42));
  ASSERT_EQ(replies.count(), 1);
  EXPECT_EQ(replyAt(replies, 0).value, Json(42));
}

// Regression guard: a command that finishes after the page's bridge is gone must not touch it.
TEST(PageBridge, AnswerAfterTheBridgeIsGoneIsDropped) {
  PageBridgeFixture f;
  // Held by pointer so that the bridge can be destroyed while the command is still suspended and
  // the table and `later` live on.
  auto bridge = std::make_unique<PageBridge>(f.table, std::vector<std::string>{});
  bridge->invoke(8, QStringLiteral("slow"), QStringLiteral("{}"));
  bridge.reset();
  f.later.set(Json(1));  // would crash if the reply reached the deleted bridge
  SUCCEED();
}

TEST(PageBridge, ForwardsThePagesEventsOnlyAndUntilDestroyed) {
  PageBridgeFixture f;
  std::vector<std::pair<QString, QString>> seen;
  {
    // The list names the events that are passed on. The inner scope ends the bridge before the
    // last emit, so a bridge that stayed subscribed would be noticed.
    PageBridge bridge(f.table, {"rig:patch", "ble:scan"});
    QObject::connect(&bridge, &PageBridge::event,
                     [&](const QString& n, const QString& p) { seen.emplace_back(n, p); });
    f.table.emit("rig:patch", Json{{"temperature", 420}});
    f.table.emit("ble:scan", Json{{"deviceId", "AA:BB"}, {"rssi", nullptr}});
    f.table.emit("local:command", Json{{"id", "c1"}});  // not one of the page's
  }
  f.table.emit("rig:patch", Json{{"temperature", 421}});
  // Four events were emitted: one has a name outside the list and one came after the bridge was
  // gone, which leaves two, in the order of emission.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, QStringLiteral("rig:patch"));
  EXPECT_EQ(seen[0].second, QStringLiteral(R"({"temperature":420})"));
  EXPECT_EQ(seen[1].first, QStringLiteral("ble:scan"));
  EXPECT_EQ(seen[1].second, QStringLiteral(R"({"deviceId":"AA:BB","rssi":null})"));
}

}  // namespace
}  // namespace trovik::host
