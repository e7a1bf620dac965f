/*
 * Connects the page to one LeaderboardBoard: commands call the board's methods, and the board's
 * change listener sends its state back as an event. The handlers keep a reference to the board, so
 * it must outlive their use.
 */
#include "app/social/leaderboard_commands.h"

#include "app/page_commands.h"

namespace trovik::app {

void registerLeaderboardCommands(CommandTable& table, LeaderboardBoard& board) {
  board.setChangeListener(emitOnChange(table, EVENT_LEADERBOARD_STATE, board));
  const auto add = [&table](const char* name, PageHandler handler) {
    table.add(name, pageArgs(name), std::move(handler));
  };
  add(CMD_LEADERBOARD_GET_STATE,
      [&board](Json) -> Task<CommandResult> { co_return board.toJson(); });
  add(CMD_LEADERBOARD_LOAD, [&board](Json) -> Task<CommandResult> {
    co_await board.load();
    co_return Json(nullptr);
  });
  add(CMD_LEADERBOARD_SELECT, [&board](Json args) -> Task<CommandResult> {
    const std::string scope = args["scope"].get<std::string>();
    const std::string window = args["window"].get<std::string>();
    const bool chosen = co_await board.select(scope, window);
    // False comes only from the check of scope and window. A fetch that fails still counts as
    // chosen, and its error travels in the board's state.
    if (!chosen) co_return fail("Unknown board: " + scope + " " + window);
    co_return Json(nullptr);
  });
  add(CMD_LEADERBOARD_TOGGLE, plainCommand([&board](const Json& args) {
        board.toggle(args["userId"].get<std::string>());
      }));
  add(CMD_LEADERBOARD_RESET, plainCommand([&board](const Json&) { board.reset(); }));
}

}  // namespace trovik::app
