/*
 * Remembers the last heating flag between patches and calls the listener when a session ends.
 */
#include "app/controller/session_end_watch.h"

namespace trovik::app {

void SessionEndWatch::onPatch(const rig::RigStatePatch& /*patch*/, const rig::RigState& state) {
  const bool ended = wasHeating_ && !state.heating && state.connected;
  // Stored before the listener runs, so a patch it causes cannot report the same end again.
  wasHeating_ = state.heating;
  if (ended && onFinished_) onFinished_();
}

}  // namespace trovik::app
