/*
 * Feeds the session watch a series of link and heating states and checks its running count of
 * finished sessions after each one.
 */
#include "app/controller/session_end_watch.h"

#include <gtest/gtest.h>

namespace trovik::app {
namespace {

TEST(SessionEndWatch, CountsHeatingEndingWhileConnectedButNotALinkDrop) {
  struct Step {
    bool connected;
    bool heating;
    int finished;  // total so far
  };
  // Only heating going off while still connected adds one. Repeated idle states add nothing, and
  // relinking idle after a mid-session drop does not count that session late.
  const Step steps[] = {
      {true, false, 0}, {true, true, 0}, {true, true, 0},   {true, false, 1},
      {true, false, 1}, {true, true, 1}, {false, false, 1},  // the link dropped mid-session
      {true, false, 1}, {true, true, 1}, {true, false, 2},
  };
  SessionEndWatch watch;
  int finished = 0;
  watch.setListener([&] { ++finished; });
  for (const Step& s : steps) {
    rig::RigState st;
    st.connected = s.connected;
    st.heating = s.heating;
    rig::RigStatePatch p;
    p.connected = s.connected;
    p.heating = s.heating;
    watch.onPatch(p, st);
    EXPECT_EQ(finished, s.finished);
  }
}

}  // namespace
}  // namespace trovik::app
