#pragma once

#include <string>

#include "core/host_commands.h"

namespace trovik::app {

// The download address of an in-place update: the package is fetched by the updater, which
// keeps its own handle from the check.
inline constexpr const char* IN_PLACE_DOWNLOAD = "desktop";

// A newer release the user may install.
struct UpdateOffer {
  std::string versionName;
  std::string changelog;        // the release notes; empty when the manifest has none
  std::string downloadAddress;  // the package address, or IN_PLACE_DOWNLOAD
  bool manual = false;          // the user downloads and installs it by hand
  bool operator==(const UpdateOffer&) const = default;
};

// {versionName, changelog, downloadAddress, manual}
Json offerToJson(const UpdateOffer& offer);

// The package an in-place update installs, with its minisign signature and the version it
// was offered as (the signature's trusted comment must name it).
struct UpdatePackage {
  std::string url;
  std::string signature;
  std::string version = {};
  bool operator==(const UpdatePackage&) const = default;
};

}  // namespace trovik::app
