#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/alerts/update_channel.h"
#include "app/alerts/update_offer.h"
#include "core/log.h"

namespace trovik::app {

// How this build updates itself: Linux users download the new package by hand; Windows and
// macOS builds install in place.
enum class UpdatePath { Manual, InPlace };

struct UpdateConfig {
  UpdatePath path = UpdatePath::Manual;
  std::string platform;        // the manifest's platform key for in-place updates
  std::string runningVersion;  // "1.4.2"
  // False when the build names no manifest address: there is nothing to ask, so no check runs.
  bool manifestSet = true;
};

// Decides whether there is a newer release and installs one found in place.
class UpdateService {
 public:
  using Progress = std::function<void(std::uint64_t received, std::uint64_t total)>;

  // `restart` is called once an in-place install has completed.
  UpdateService(UpdateChannel& channel, UpdateConfig config, std::function<void()> restart,
                Logger& log);

  // The offer of a newer release, or none. Never fails: every error gives none.
  Task<std::optional<UpdateOffer>> checkForUpdate();

  // Installs the offer found by the last check (address IN_PLACE_DOWNLOAD), calling
  // `progress` with (received, total) after every chunk, then restarts. A failed install
  // keeps the offer so the user can try again.
  Task<Result<void>> installUpdate(std::string address, Progress progress);

 private:
  UpdateChannel& channel_;
  UpdateConfig config_;
  std::function<void()> restart_;
  Logger& log_;
  std::optional<UpdatePackage> kept_;
};

}  // namespace trovik::app
