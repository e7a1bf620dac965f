#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/alerts/update_offer.h"
#include "core/result.h"
#include "core/task.h"

namespace trovik::app {

// What the download of a package reports: first Started with the total length (0 when the
// server does not say), then one Chunk per received piece with its length.
struct DownloadEvent {
  enum class Kind { Started, Chunk };
  Kind kind;
  std::uint64_t length;
  bool operator==(const DownloadEvent&) const = default;
};
using DownloadListener = std::function<void(const DownloadEvent&)>;

// The network and file side of self-update, implemented by the host.
class UpdateChannel {
 public:
  virtual ~UpdateChannel() = default;
  // The manifest's text, fetched past every cache; fails on any error or after 10 s.
  virtual Task<Result<std::string>> fetchManifest() = 0;
  // Downloads the package, checks its signature against the configured key and only then
  // hands it to the installer. Fails on any download, verification or install error.
  virtual Task<Result<void>> installPackage(UpdatePackage package, DownloadListener progress) = 0;
};

}  // namespace trovik::app
