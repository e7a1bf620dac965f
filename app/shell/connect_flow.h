#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/host_commands.h"
#include "rig/rig_types.h"

namespace trovik::app {

// What a model button of the connect screen starts, and the two things the page draws from
// it: the `connecting` flag and the connection error, which clears itself after 7 s.
class ConnectFlow {
 public:
  static constexpr const char* FAILED = "Failed to connect. Make sure the device is on and nearby.";
  static constexpr Duration ERROR_SHOWN_FOR{7000};

  struct Hooks {
    std::function<void()> stopBackgroundScan;
    std::function<void()> startBackgroundScan;
    std::function<Task<bool>(rig::DeviceType)> connect;  // the rig service's connect
    std::function<bool()> isConnected;
    std::function<bool()> autoConnectOn;  // the user's auto-connect setting
  };

  ConnectFlow(Clock& clock, Hooks hooks);

  // Stops the background scan, connects (the device chooser opens) and reports a failure;
  // then, still unconnected with auto-connect on, scans in the background again. A press
  // while a connect runs does nothing and yields false.
  Task<bool> run(rig::DeviceType type);
  // The toast's close button.
  void dismissError();
  // Called after every change of `connecting` or the error.
  void setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

  bool connecting() const { return connecting_; }
  const std::optional<std::string>& error() const { return error_; }
  // {connecting, error}: the payload of "connect:state".
  Json toJson() const;

 private:
  void setError(std::optional<std::string> error);
  void changed();

  Hooks hooks_;
  Timer errorTimer_;
  bool connecting_ = false;
  std::optional<std::string> error_;
  std::function<void()> listener_;
};

}  // namespace trovik::app
