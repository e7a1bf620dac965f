/*
 * Invokes the opener and restart commands through a command table, as a caller would, with
 * recording callbacks in place of the real system. A test therefore sees both the result handed to
 * the caller and whether the system was asked at all.
 */
#include "host/lib/system_commands.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"
#include "tests/support/run_task.h"

namespace trovik::host {
namespace {

// The callbacks registered in the constructor capture this, so the fixture must stay where it was
// built.
struct SystemCommandsFixture {
  VirtualClock clock;
  CommandTable table;
  std::vector<std::string> opened;
  int restarts = 0;
  // Read at the time of each call, so a test can change it after the commands are registered.
  bool systemAccepts = true;
  SystemCommandsFixture() {
    addSystemCommands(table, {[this](const std::string& url) {
                                opened.push_back(url);
                                return systemAccepts;
                              },
                              [this] { ++restarts; }});
  }
  CommandResult open(Json args) {
    return testing::runToCompletion(clock, table.invoke(CMD_OPENER_OPEN, std::move(args)));
  }
};

TEST(SystemCommands, OpenerOpensOnlyWebMailAndPhoneAddresses) {
  const std::vector<std::pair<std::string, bool>> cases{
      {"https://example.org/tip", true}, {"http://example.org", true},
      {"mailto:help@example.org", true}, {"tel:+4412345", true},
      {"file:///etc/passwd", false},     {"javascript:alert(1)", false},
      {"trovik://ui/index.html", false}, {"/usr/bin/xterm", false},
  };
  for (const auto& [url, allowed] : cases) {
    SystemCommandsFixture f;
    CommandResult r = f.open({{"url", url}});
    EXPECT_EQ(r.ok(), allowed) << url;
    // A refused address must never reach the callback; an error result alone would not show that.
    EXPECT_EQ(f.opened.size(), allowed ? 1u : 0u) << url;
    if (!allowed) {
      EXPECT_EQ(r.error(),
                "Not allowed to open " + url + ": only http, https, mailto and tel addresses open");
    }
  }
}

TEST(SystemCommands, OpenerReportsASystemRefusalAndArgumentErrors) {
  SystemCommandsFixture f;
  f.systemAccepts = false;
  CommandResult refused = f.open({{"url", "https://example.org"}});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The system could not open https://example.org");
  CommandResult missing = f.open(Json::object());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "invalid args `url` for command `opener_open`: missing required key");
  // The one entry is the address the system refused: it was passed on before the refusal, while
  // the call without a url stopped at the argument check.
  EXPECT_EQ(f.opened.size(), 1u);
}

TEST(SystemCommands, RestartRestartsTheProcess) {
  SystemCommandsFixture f;
  CommandResult r =
      testing::runToCompletion(f.clock, f.table.invoke(CMD_PROCESS_RESTART, Json::object()));
  // Both are needed: the command reports success and the callback ran exactly once.
  EXPECT_TRUE(r.ok());
  EXPECT_EQ(f.restarts, 1);
}

}  // namespace
}  // namespace trovik::host
