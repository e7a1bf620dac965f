#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/alerts/update_offer.h"

namespace trovik::app {

// The platform key of 64-bit x86 Windows in the manifest's `platforms`.
inline constexpr const char* WINDOWS_X86_64 = "windows-x86_64";

// An offer on the manual path (Linux): the manifest must be JSON with a text `version` newer
// than `running` and a text `linux.url` that is https (plain http only on this computer);
// anything else offers nothing.
std::optional<UpdateOffer> manualOffer(std::string_view manifestText, std::string_view running);

// An in-place offer: the manifest's entry for `platform` (with text `url` and `signature`)
// and a newer `version`; anything else offers nothing.
struct InPlaceOffer {
  UpdateOffer offer;
  UpdatePackage package;
};
std::optional<InPlaceOffer> inPlaceOffer(std::string_view manifestText, std::string_view platform,
                                         std::string_view running);

}  // namespace trovik::app
