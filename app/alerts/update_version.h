#pragma once

#include <string_view>

namespace trovik::app {

// Compares two release versions by number: everything from the first "-" on is dropped, the
// rest is split at ".", each part counts as the whole number its leading digits form (0 when
// it has none), and a missing part counts as 0. So 1.4.10 > 1.4.2 and 1.5.0-beta == 1.5.0.
// Returns <0, 0 or >0.
int compareVersions(std::string_view a, std::string_view b);

// True only when `candidate` is strictly newer than `running`.
inline bool isNewerVersion(std::string_view candidate, std::string_view running) {
  return compareVersions(candidate, running) > 0;
}

}  // namespace trovik::app
