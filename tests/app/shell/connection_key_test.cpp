/*
 * Feeds sequences of connected and connecting flags to a ConnectionKey and checks how often its
 * value moved.
 */
#include "app/shell/connection_key.h"

#include <gtest/gtest.h>

#include <vector>

namespace trovik::app {
namespace {

struct Flags {
  bool connected;
  bool connecting;
};

struct KeyCase {
  const char* name;
  std::vector<Flags> steps;
  // The expected value after the last step; as the key starts at 0, it equals the number of moves.
  std::int64_t moves;
};

class ConnectionKeyMoves : public ::testing::TestWithParam<KeyCase> {};

// In the first case {false, true} leaves 0 because there is no link, {true, true} makes 1 and
// {true, false} makes 2. Repeating the same pair adds nothing.
TEST_P(ConnectionKeyMoves, OncePerFlagChangeWhileConnected) {
  ConnectionKey key;
  for (const auto& f : GetParam().steps) key.update(f.connected, f.connecting);
  EXPECT_EQ(key.value(), GetParam().moves);
}

// Case names become part of the test names, so they must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionKeyMoves,
    ::testing::Values(
        // connect pressed, link up, connect returns
        KeyCase{"UserConnectMovesTwice", {{false, true}, {true, true}, {true, false}}, 2},
        KeyCase{"BackgroundReconnectMovesOnce", {{true, false}}, 1},
        KeyCase{"RepeatedPatchesDoNotMove", {{true, false}, {true, false}, {true, false}}, 1},
        KeyCase{"FailedConnectDoesNotMove", {{false, true}, {false, false}}, 0},
        KeyCase{"DisconnectDoesNotMove", {{true, false}, {false, false}}, 1},
        KeyCase{"ReconnectAfterDropMovesAgain", {{true, false}, {false, false}, {true, false}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trovik::app
