/*
 * Runs one connect at a time through the hooks and reports changes to a listener. run() holds the
 * connecting flag across the awaited connect, which is what turns a second press away, and a
 * failure goes through setError(), whose timer later clears it.
 */
#include "app/shell/connect_flow.h"

namespace trovik::app {

ConnectFlow::ConnectFlow(Clock& clock, Hooks hooks)
    : hooks_(std::move(hooks)), errorTimer_(clock) {}

Task<bool> ConnectFlow::run(rig::DeviceType type) {
  if (connecting_) co_return false;
  hooks_.stopBackgroundScan();
  connecting_ = true;
  errorTimer_.cancel();
  error_.reset();
  changed();
  const bool linked = co_await hooks_.connect(type);
  // Cleared before setError(), so the listener sees the end of the connect and its error together.
  connecting_ = false;
  if (linked)
    changed();
  else
    setError(FAILED);
  if (!hooks_.isConnected() && hooks_.autoConnectOn()) hooks_.startBackgroundScan();
  co_return linked;
}

void ConnectFlow::dismissError() {
  setError(std::nullopt);
}

void ConnectFlow::setError(std::optional<std::string> error) {
  errorTimer_.cancel();
  // Every new error is shown for the full 7 s, also when it repeats the last one.
  if (error) errorTimer_.start(ERROR_SHOWN_FOR, [this] { setError(std::nullopt); });
  error_ = std::move(error);
  changed();
}

void ConnectFlow::changed() {
  if (listener_) listener_();
}

Json ConnectFlow::toJson() const {
  return Json{{"connecting", connecting_}, {"error", error_ ? Json(*error_) : Json(nullptr)}};
}

}  // namespace trovik::app
