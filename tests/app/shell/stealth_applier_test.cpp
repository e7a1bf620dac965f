/*
 * Feeds a StealthApplier the link state, connection number and stealth setting, and checks which
 * commands it sends and in what order. The fixture's two callbacks write each command as text into
 * one list. take() returns that list and empties it, so an expectation covers just the calls made
 * since the previous take().
 */
#include "app/shell/stealth_applier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trovik::app {
namespace {

struct StealthApplierFixture {
  std::vector<std::string> calls;
  StealthApplier applier{{
      .setStealthMode = [this](bool on) { calls.push_back(on ? "mode on" : "mode off"); },
      .setBrightness = [this](int p) { calls.push_back("brightness " + std::to_string(p)); },
  }};
  std::vector<std::string> take() { return std::exchange(calls, {}); }
};

using Calls = std::vector<std::string>;

TEST(StealthApplier, ConnectingWithStealthOffOnlyHandsTheSettingOver) {
  StealthApplierFixture f;
  f.applier.update(true, 1, false);
  EXPECT_EQ(f.take(), Calls{"mode off"});
  f.applier.update(true, 1, false);  // a later patch of the same link
  EXPECT_EQ(f.take(), Calls{});
}

TEST(StealthApplier, TurningOnSendsZeroAndTurningOffRestoresTheBrightnessInUse) {
  StealthApplierFixture f;
  f.applier.update(true, 1, false);
  f.applier.brightnessReported(60);
  // Drops the first "mode off" so that the next check sees only what turning stealth on sends.
  f.take();
  f.applier.update(true, 1, true);
  EXPECT_EQ(f.take(), (Calls{"mode on", "brightness 0"}));
  f.applier.brightnessReported(0);  // the rig reports the 0 it was sent
  // The reported 0 must not replace the remembered 60, or leaving stealth would keep the light at
  // 0.
  f.applier.update(true, 1, false);
  EXPECT_EQ(f.take(), (Calls{"mode off", "brightness 60"}));
}

TEST(StealthApplier, ConnectingWithStealthOnTurnsTheLightOffAndRestoresOneHundred) {
  StealthApplierFixture f;
  f.applier.update(true, 7, true);
  EXPECT_EQ(f.take(), (Calls{"mode on", "brightness 0"}));
  // No brightness was reported on this connection, so there is nothing to restore and 100 is used.
  f.applier.update(true, 7, false);
  EXPECT_EQ(f.take(), (Calls{"mode off", "brightness 100"}));
}

TEST(StealthApplier, EveryNewConnectionIsAppliedAfresh) {
  StealthApplierFixture f;
  f.applier.update(true, 1, true);
  f.applier.update(false, 1, true);
  f.take();
  f.applier.update(true, 2, false);  // stealth turned off while no rig was connected
  EXPECT_EQ(f.take(), Calls{"mode off"});
  f.applier.update(false, 2, false);
  f.applier.update(true, 3, true);
  EXPECT_EQ(f.take(), (Calls{"mode on", "brightness 0"}));
}

TEST(StealthApplier, NothingReachesTheRigWhileDisconnected) {
  StealthApplierFixture f;
  f.applier.update(false, 0, true);
  f.applier.update(false, 0, false);
  EXPECT_EQ(f.take(), Calls{});
}

}  // namespace
}  // namespace trovik::app
