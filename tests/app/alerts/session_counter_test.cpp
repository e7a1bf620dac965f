/*
 * Feeds a SessionCounter a patch together with the state after it and checks which calls add a
 * session to the total. The total is kept in the preference store as decimal text under
 * SESSIONS_DONE_KEY, so the tests read or seed it there. A counted session takes two calls in
 * order, heating on and then heating off.
 */
#include "app/alerts/session_counter.h"

#include <gtest/gtest.h>

#include "tests/support/memory_preference_store.h"

namespace trovik::app {
namespace {

rig::RigState stateOf(bool connected, bool heating) {
  rig::RigState s;
  s.connected = connected;
  s.heating = heating;
  return s;
}

rig::RigStatePatch heatingPatch(bool heating) {
  rig::RigStatePatch p;
  p.heating = heating;
  return p;
}

TEST(SessionCounterTest, CountsEachSessionThatEndsWhileConnected) {
  testing::MemoryPreferenceStore prefs;
  SessionCounter counter(prefs);
  EXPECT_FALSE(counter.take(heatingPatch(true), stateOf(true, true)));
  EXPECT_TRUE(counter.take(heatingPatch(false), stateOf(true, false)));
  // A second heating=false patch finds no session running, so take returns false and the stored
  // text stays "1".
  EXPECT_FALSE(counter.take(heatingPatch(false), stateOf(true, false)));
  EXPECT_EQ(prefs.values[SESSIONS_DONE_KEY], "1");
  counter.take(heatingPatch(true), stateOf(true, true));
  counter.take(heatingPatch(false), stateOf(true, false));
  EXPECT_EQ(counter.count(), 2);
}

TEST(SessionCounterTest, ASessionEndedByALinkDropIsNotCounted) {
  testing::MemoryPreferenceStore prefs;
  SessionCounter counter(prefs);
  counter.take(heatingPatch(true), stateOf(true, true));
  rig::RigStatePatch drop = heatingPatch(false);
  drop.connected = false;
  EXPECT_FALSE(counter.take(drop, stateOf(false, false)));
  EXPECT_EQ(counter.count(), 0);
}

TEST(SessionCounterTest, UnreadableStoredCountsCountAsZero) {
  testing::MemoryPreferenceStore prefs;
  SessionCounter counter(prefs);
  // The text must be a whole number: "3x" gives 0 and not 3, and the last value is too large for a
  // 32-bit int.
  for (const char* text : {"", "abc", "3x", "-2", "99999999999999"}) {
    prefs.values[SESSIONS_DONE_KEY] = text;
    EXPECT_EQ(counter.count(), 0) << text;
  }
  prefs.values[SESSIONS_DONE_KEY] = "7";
  counter.take(heatingPatch(true), stateOf(true, true));
  counter.take(heatingPatch(false), stateOf(true, false));
  EXPECT_EQ(prefs.values[SESSIONS_DONE_KEY], "8");
}

}  // namespace
}  // namespace trovik::app
