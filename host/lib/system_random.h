#pragma once

#include "core/random_source.h"

namespace trovik::host {

// The operating system's cryptographic generator (getrandom). A generator that cannot
// answer ends the process: a token made from anything weaker would be guessable.
class SystemRandom final : public RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override;
};

}  // namespace trovik::host
