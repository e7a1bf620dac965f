/*
 * Turns random bytes into a prefixed key, and a key into its short display hint.
 */
#include "automation/remote_key.h"

#include <array>
#include <cstdint>

namespace trovik::automation {

std::string generateRemoteKey(RandomSource& random) {
  std::array<std::uint8_t, REMOTE_KEY_SYMBOLS> bytes{};
  random.fill(bytes);
  std::string key(REMOTE_KEY_PREFIX);
  for (std::uint8_t b : bytes) key += REMOTE_KEY_ALPHABET[b % REMOTE_KEY_ALPHABET.size()];
  return key;
}

std::string remoteKeyHint(std::string_view key) {
  // A shorter key comes back whole: for "abc" the start is 0.
  return std::string(key.substr(key.size() >= 4 ? key.size() - 4 : 0));
}

}  // namespace trovik::automation
