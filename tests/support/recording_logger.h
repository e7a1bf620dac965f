/*
 * Stores log lines in order so that a test can look for one afterwards; contains matches whole
 * lines, not parts of them.
 */
#pragma once

#include <string>
#include <vector>

#include "core/log.h"

namespace trovik::testing {

class RecordingLogger final : public Logger {
 public:
  void log(std::string_view line) override { lines.emplace_back(line); }
  bool contains(std::string_view line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

}  // namespace trovik::testing
