/*
 * Checks the model behind the device chooser: signal wording, status text, the row list and the
 * end of a choice. Opening the model hands it a one-shot that receives the outcome, scan results
 * then add or update rows, and choosing or cancelling sets the one-shot. A virtual clock makes the
 * ten second hint exact to the millisecond.
 */
#include "rig/device_chooser_model.h"

#include <gtest/gtest.h>

#include "core/virtual_clock.h"

using namespace std::chrono_literals;

namespace trovik::rig {
namespace {

TEST(SignalWord, ThresholdsAtMinus60AndMinus75) {
  struct Case {
    std::optional<int> rssi;
    std::optional<std::string_view> word;
  };
  // Both limits belong to the stronger word: -60 is still Strong and -75 still Good. An unknown
  // strength gives no word.
  for (const Case& c : std::vector<Case>{{-40, "Strong"},
                                         {-60, "Strong"},
                                         {-61, "Good"},
                                         {-75, "Good"},
                                         {-76, "Weak"},
                                         {std::nullopt, std::nullopt}})
    EXPECT_EQ(signalWord(c.rssi), c.word) << (c.rssi ? *c.rssi : 0);
}

struct ChooserTest : ::testing::Test {
  VirtualClock clock;
  DeviceChooserModel model{clock};
  OneShot<std::optional<ChosenDevice>> choice;
};

TEST_F(ChooserTest, NoDeviceHintAppearsExactlyTenSecondsAfterOpening) {
  model.open(choice);
  EXPECT_EQ(model.status(), "Scanning for Switch...");
  clock.advance(9999ms);
  EXPECT_EQ(model.status(), "Scanning for Switch...");
  clock.advance(1ms);
  EXPECT_EQ(model.status(), "No Switch found. Make sure the device is on.");
  EXPECT_TRUE(model.isOpen()) << "the box stays";
  // A device that turns up after the hint replaces it, so the hint is not final.
  model.showScanResult({"A", "Rig", -50, {}});
  EXPECT_EQ(model.status(), "Pick your rig");
}

TEST_F(ChooserTest, ADeviceBeforeTenSecondsKeepsPickYourRig) {
  model.open(choice);
  clock.advance(3s);
  model.showScanResult({"A", std::nullopt, std::nullopt, {}});
  // By now 13 seconds have passed since opening, and the hint must not overwrite the status.
  clock.advance(10s);
  EXPECT_EQ(model.status(), "Pick your rig");
}

TEST_F(ChooserTest, RowsAreKeyedByIdAndLaterAdvertisementsUpdateThem) {
  model.open(choice);
  model.showScanResult({"A", std::nullopt, -80, {}});
  model.showScanResult({"B", "Second", std::nullopt, {}});
  // A repeated id updates its row in place, so order follows first sight. The signal takes the
  // newest value, while a name is only filled in when none was known.
  model.showScanResult({"A", "Switch", -55, {}});
  model.showScanResult({"B", "Renamed", -70, {}});
  ASSERT_EQ(model.rows().size(), 2u);
  EXPECT_EQ(model.rows()[0].label(), "Switch") << "a missing name is filled in";
  EXPECT_EQ(model.rows()[0].signal(), "Strong");
  EXPECT_EQ(model.rows()[1].label(), "Second") << "a known name stays";
  EXPECT_EQ(model.rows()[1].signal(), "Good");
  model.showScanResult({"C", "", std::nullopt, {}});
  EXPECT_EQ(model.rows()[2].label(), "Unnamed device");
  EXPECT_FALSE(model.rows()[2].signal());
}

TEST_F(ChooserTest, ChoosingARowOrCancellingEndsTheChoiceOnce) {
  model.open(choice);
  model.showScanResult({"A", "Rig", -50, {}});
  // An id without a row is ignored and leaves the choice open.
  model.choose("unknown");
  EXPECT_FALSE(choice.isSet());
  model.choose("A");
  ASSERT_TRUE(choice.isSet());

  // A one-shot is used up once set, so the next opening needs its own.
  OneShot<std::optional<ChosenDevice>> second;
  model.open(second);
  EXPECT_TRUE(model.rows().empty()) << "a new opening starts empty";
  model.cancel();
  ASSERT_TRUE(second.isSet());
  model.close();
  EXPECT_FALSE(model.isOpen());
  // Well past the ten seconds, so a hint still pending after close would show here.
  clock.advance(20s);
  EXPECT_EQ(model.status(), "Scanning for Switch...") << "no hint after closing";
}

}  // namespace
}  // namespace trovik::rig
