#include "app/alerts/update_version.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace trovik::app {
namespace {

// The leading digits of each dotted part without leading zeros, so parts of any length
// compare by length first and then by text, with no overflow.
std::vector<std::string> numericParts(std::string_view version) {
  version = version.substr(0, version.find('-'));
  std::vector<std::string> parts;
  while (true) {
    const auto dot = version.find('.');
    const std::string_view part = version.substr(0, dot);
    std::size_t end = 0;
    while (end < part.size() && std::isdigit(static_cast<unsigned char>(part[end])) != 0) ++end;
    std::size_t start = 0;
    while (start < end && part[start] == '0') ++start;
    parts.emplace_back(part.substr(start, end - start));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return parts;
}

int compareNumbers(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

}  // namespace

int compareVersions(std::string_view a, std::string_view b) {
  const auto left = numericParts(a);
  const auto right = numericParts(b);
  const std::string zero;
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const int c =
        compareNumbers(i < left.size() ? left[i] : zero, i < right.size() ? right[i] : zero);
    if (c != 0) return c;
  }
  return 0;
}

}  // namespace trovik::app
