/*
 * Compares both flags with the last call's and stores them even without a move, so a reconnection
 * counts again.
 */
#include "app/shell/connection_key.h"

namespace trovik::app {

bool ConnectionKey::update(bool connected, bool connecting) {
  const bool changed = connected != connected_ || connecting != connecting_;
  connected_ = connected;
  connecting_ = connecting;
  if (!changed || !connected) return false;
  ++key_;
  return true;
}

}  // namespace trovik::app
