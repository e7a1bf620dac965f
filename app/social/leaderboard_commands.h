#pragma once

#include "app/social/leaderboard_board.h"
#include "core/command_table.h"

namespace trovik::app {

// The board pane's commands (leaderboard_*) and its event "leaderboard:state".
void registerLeaderboardCommands(CommandTable& table, LeaderboardBoard& board);

}  // namespace trovik::app
