// What the Leaderboard tab asks of the host: one method per command of its contract, and its
// event. The tab takes this as a prop, so tests hand in a fake.
import type { BoardScope, BoardWindow, LeaderboardState } from "../contract/leaderboard";
import { invoke, listen } from "../host/bridge";
import { send } from "../host/commandCalls";

export interface LeaderboardHost {
  getState(): Promise<LeaderboardState>;
  onState(handler: (state: LeaderboardState) => void): () => void;
  load(): void;
  select(scope: BoardScope, window: BoardWindow): void;
  toggle(userId: string): void;
  reset(): void;
}

export const hostLeaderboard: LeaderboardHost = {
  getState: () => invoke<LeaderboardState>("leaderboard_get_state"),
  onState: (handler) => listen("leaderboard:state", handler),
  load: () => send(invoke("leaderboard_load")),
  select: (scope, window) => send(invoke("leaderboard_select", { scope, window })),
  toggle: (userId) => send(invoke("leaderboard_toggle", { userId })),
  reset: () => send(invoke("leaderboard_reset")),
};
