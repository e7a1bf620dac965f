/*
 * Fetches the manifest, turns it into an offer and installs the package behind an in-place one.
 * checkForUpdate() keeps that package, so installUpdate() works only after a check has found one
 * and is given just the marker address.
 */
#include "app/alerts/update_service.h"

#include "app/alerts/update_manifest.h"

namespace trovik::app {

UpdateService::UpdateService(UpdateChannel& channel, UpdateConfig config,
                             std::function<void()> restart, Logger& log)
    : channel_(channel), config_(std::move(config)), restart_(std::move(restart)), log_(log) {}

Task<std::optional<UpdateOffer>> UpdateService::checkForUpdate() {
  if (!config_.manifestSet) co_return std::nullopt;
  const auto manifest = co_await channel_.fetchManifest();
  if (!manifest) {
    log_.log("update check failed: " + manifest.error());
    co_return std::nullopt;
  }
  if (config_.path == UpdatePath::Manual) co_return manualOffer(*manifest, config_.runningVersion);
  auto found = inPlaceOffer(*manifest, config_.platform, config_.runningVersion);
  if (!found) co_return std::nullopt;
  // Set only when a package is found; a later check that fails or finds nothing leaves the earlier
  // one in place.
  kept_ = found->package;
  co_return found->offer;
}

Task<Result<void>> UpdateService::installUpdate(std::string address, Progress progress) {
  if (address != IN_PLACE_DOWNLOAD || !kept_) co_return fail("No update to install");
  std::uint64_t total = 0;
  std::uint64_t received = 0;
  // Refers to locals in this coroutine's frame, so it must not be called once the coroutine has
  // ended.
  DownloadListener listener = [&](const DownloadEvent& event) {
    if (event.kind == DownloadEvent::Kind::Started) {
      total = event.length;
    } else {
      // Chunks carry their own length: after Started with 1000, chunks of 300 and 200 report (300,
      // 1000) and (500, 1000).
      received += event.length;
      if (progress) progress(received, total);
    }
  };
  const auto installed = co_await channel_.installPackage(*kept_, listener);
  if (!installed) {
    log_.log("update install failed: " + installed.error());
    co_return installed;
  }
  restart_();
  co_return Result<void>{};
}

}  // namespace trovik::app
