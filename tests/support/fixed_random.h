#pragma once

#include <cstdint>
#include <span>

#include "core/random_source.h"

namespace trovik::testing {

// Yields 0, 1, 2, … (from `next`), so generated tokens are predictable.
class FixedRandom final : public RandomSource {
 public:
  explicit FixedRandom(std::uint8_t start = 0) : next(start) {}
  void fill(std::span<std::uint8_t> out) override {
    for (auto& b : out) b = next++;
  }
  std::uint8_t next;
};

}  // namespace trovik::testing
