/*
 * Gives tests a RandomSource whose output is known in advance.
 */
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/random_source.h"

namespace trovik::testing {

// Yields the scripted bytes in order, then `after` for ever.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<std::uint8_t> bytes, std::uint8_t after = 0)
      : bytes_(std::move(bytes)), after_(after) {}
  void fill(std::span<std::uint8_t> out) override {
    for (auto& b : out) {
      b = next_ < bytes_.size() ? bytes_[next_] : after_;
      // Counts on past the end of the script, so drawn() includes the filler bytes and can show
      // that more was taken than scripted.
      ++next_;
    }
  }
  std::size_t drawn() const { return next_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint8_t after_;
  std::size_t next_ = 0;
};

}  // namespace trovik::testing
