#pragma once

#include <cstdint>
#include <span>

namespace trovik {

// The cryptographic random source (tokens, recovery codes). The host implements it on the
// operating system's generator; tests use a fixed sequence.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

}  // namespace trovik
