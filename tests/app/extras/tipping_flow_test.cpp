/*
 * Runs the tipping flow on a virtual clock against a scripted widget and a recorded page opener. A
 * press loads the widget, checks for its button until it can be clicked, then shows it; if the
 * load, the script or the wait fails, the widget is discarded and the tipping page is opened
 * instead. The fixture's counters and the elapsed clock time show which path was taken. The last
 * test goes through the command table to see how an outcome becomes a command's answer.
 */
#include "app/extras/tipping_flow.h"

#include <gtest/gtest.h>

#include <optional>

#include "app/extras/tipping_commands.h"
#include "core/command_table.h"
#include "core/virtual_clock.h"
#include "tests/support/run_task.h"

namespace trovik::app {
namespace {

using Outcome = TippingFlow::Outcome;
using Check = TippingFlow::Check;
using namespace std::chrono_literals;

// A widget view whose load answers at once (or never), and whose button appears at a set
// time after the load, or never; `scriptFailed` makes every check report the failure.
struct FakeWidget {
  explicit FakeWidget(VirtualClock& c) : clock(&c) {}
  VirtualClock* clock;
  bool loadAnswers = true;
  bool loadOk = true;
  bool scriptFailed = false;
  std::optional<std::int64_t> buttonAfterMs;
  // Set by the load hook, so buttonAfterMs counts from the latest load and not from the start of
  // the test.
  std::int64_t loadedAt = 0;
  int loads = 0, checks = 0, clicks = 0, shows = 0, discards = 0;

  // A fresh widget on the next load: it loads, and its button is there at once.
  void renew() {
    loadAnswers = loadOk = true;
    scriptFailed = false;
    buttonAfterMs = 0;
    loads = checks = clicks = shows = discards = 0;
  }

  // The hooks fill Widget by position: load, check, show, discard. They capture this, so the
  // FakeWidget has to stay at its address for as long as a flow uses them.
  TippingFlow::Widget hooks() {
    return {
        [this](std::function<void(bool)> done) {
          ++loads;
          loadedAt = clock->nowMs();
          if (loadAnswers) done(loadOk);
        },
        [this](std::function<void(Check)> done) {
          ++checks;
          // An unset buttonAfterMs ends the condition before it is dereferenced, which is how a
          // button that never appears is played.
          const bool there = buttonAfterMs && clock->nowMs() - loadedAt >= *buttonAfterMs;
          if (there) ++clicks;
          // A script failure outranks a button that is there, so the ScriptFailed case gets Failed
          // although its buttonAfterMs is 0.
          done(scriptFailed ? Check::Failed : there ? Check::Clicked : Check::Absent);
        },
        [this] { ++shows; },
        [this] { ++discards; },
    };
  }
};

// Member order matters: widget takes the clock, and flow takes both, so they must be declared in
// this order. The opener lambda captures this, which ties the flow to the fixture's address.
struct TippingFlowFixture {
  VirtualClock clock;
  FakeWidget widget{clock};
  std::vector<std::string> opened;
  bool openerWorks = true;
  TippingFlow flow{clock, widget.hooks(),
                   [this](const std::string& url) {
                     opened.push_back(url);
                     return openerWorks;
                   },
                   "https://tips.example/maker"};

  Outcome press() { return testing::runToCompletion(clock, flow.open()); }
};

TEST(TippingFlow, PressesTheWidgetButtonWhenItAppearsWithinThreeSeconds) {
  TippingFlowFixture f;
  f.widget.buttonAfterMs = 2990;
  const std::int64_t start = f.clock.nowMs();
  EXPECT_EQ(f.press(), Outcome::Widget);
  // Checked every 50 ms: the first check at or after 2990 ms is the one at 3000 ms.
  EXPECT_EQ(f.clock.nowMs() - start, 3000);
  // Checks run at 0, 50, 100 and so on up to 3000 ms: 3000 / 50 + 1 = 61.
  EXPECT_EQ(f.widget.checks, 61);
  EXPECT_EQ(f.widget.clicks, 1);
  EXPECT_EQ(f.widget.shows, 1);
  EXPECT_TRUE(f.opened.empty());
}

// After a success the widget is kept: the second press adds a click and a show but no load.
TEST(TippingFlow, ALaterPressReusesTheLoadedWidget) {
  TippingFlowFixture f;
  f.widget.buttonAfterMs = 0;
  EXPECT_EQ(f.press(), Outcome::Widget);
  EXPECT_EQ(f.press(), Outcome::Widget);
  EXPECT_EQ(f.widget.loads, 1);
  EXPECT_EQ(f.widget.clicks, 2);
  EXPECT_EQ(f.widget.shows, 2);
}

struct FallbackCase {
  const char* name;
  bool loadAnswers;
  bool loadOk;
  bool scriptFailed;
  std::optional<std::int64_t> buttonAfterMs;
  // Clock time from the press to the opened page, which tells an immediate failure (0) from a wait
  // that ran out.
  std::int64_t fallbackAfterMs;
};

class TippingFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(TippingFallback, OpensTheTippingPageAndTheNextPressTriesTheWidgetAgain) {
  const FallbackCase& c = GetParam();
  TippingFlowFixture f;
  f.widget.loadAnswers = c.loadAnswers;
  f.widget.loadOk = c.loadOk;
  f.widget.scriptFailed = c.scriptFailed;
  f.widget.buttonAfterMs = c.buttonAfterMs;
  const std::int64_t start = f.clock.nowMs();
  EXPECT_EQ(f.press(), Outcome::Page);
  EXPECT_EQ(f.clock.nowMs() - start, c.fallbackAfterMs);
  EXPECT_EQ(f.opened, std::vector<std::string>{"https://tips.example/maker"});
  EXPECT_EQ(f.widget.discards, 1);
  EXPECT_EQ(f.widget.shows, 0);
  // The next press loads the widget again; this time its button is there.
  f.widget.renew();
  EXPECT_EQ(f.press(), Outcome::Widget);
  // renew() set the counters back to zero, so one load here means the discarded widget was really
  // loaded afresh.
  EXPECT_EQ(f.widget.loads, 1);
}

// ButtonTooLate sits just past the limit: the last check, at 3000 ms, still finds 3000 < 3001.
// LoadNeverAnswers shows that the load has its own, longer limit of 10000 ms, even though the
// button would be there at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, TippingFallback,
    ::testing::Values(FallbackCase{"PageFailed", true, false, false, 0, 0},
                      FallbackCase{"ScriptFailed", true, true, true, 0, 0},
                      FallbackCase{"NoButtonInThreeSeconds", true, true, false, std::nullopt, 3000},
                      FallbackCase{"ButtonTooLate", true, true, false, 3001, 3000},
                      FallbackCase{"LoadNeverAnswers", false, true, false, 0, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TippingFlow, APressWhileOneWaitsIsBusy) {
  TippingFlowFixture f;
  Task<Outcome> first = f.flow.open();
  // No button time is set, so the first press stays waiting between checks while the second one is
  // made; it gives up once the 3 s are over.
  first.start();
  EXPECT_EQ(testing::runToCompletion(f.clock, f.flow.open()), Outcome::Busy);
  f.clock.advance(3s);
  ASSERT_TRUE(first.done());
  EXPECT_EQ(first.result(), Outcome::Page);
}

TEST(TippingCommands, TipOpenAnswersTheOutcomeOrFailsWhenNothingOpened) {
  TippingFlowFixture f;
  CommandTable table;
  registerTippingCommands(table, f.flow);
  f.widget.scriptFailed = true;
  EXPECT_EQ(testing::runToCompletion(f.clock, table.invoke(CMD_TIP_OPEN, Json::object())).value(),
            Json("page"));
  // The script still fails, so this press also falls back to the page; with the opener refusing
  // too, nothing was opened and the command has to fail.
  f.openerWorks = false;
  const CommandResult refused = testing::runToCompletion(f.clock, table.invoke(CMD_TIP_OPEN, {}));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "The tipping page could not be opened");
}

}  // namespace
}  // namespace trovik::app
