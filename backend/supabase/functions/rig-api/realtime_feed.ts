// Outcomes of commands as the project's realtime service announces them: a service-role
// subscription to the final status changes of remote_commands, whose rows carry the outcome,
// so a waiting request is answered the moment the program records it, without a read.
import type { SupabaseClient } from "@supabase/supabase-js";
import type { CommandOutcome, OutcomeFeed } from "./handler.ts";

const FINAL_STATUSES = "done,failed,expired";

export class RealtimeOutcomeFeed implements OutcomeFeed {
  private readonly listeners: ((commandId: string, outcome?: CommandOutcome) => void)[] = [];
  private subscribed = false;
  private joinedOnce: () => void = () => {};
  /** Settles when the subscription is first in place. */
  readonly joined = new Promise<void>((resolve) => (this.joinedOnce = resolve));

  /** `client` must be signed in with the service-role key: it hears every user's commands. */
  constructor(client: SupabaseClient, channelName = "rig-api-outcomes") {
    client
      .channel(channelName)
      .on(
        "postgres_changes",
        {
          event: "UPDATE",
          schema: "public",
          table: "remote_commands",
          filter: `status=in.(${FINAL_STATUSES})`,
        },
        (change) => {
          const outcome = outcomeOf(change.new);
          if (outcome) for (const l of this.listeners) l(outcome.id, outcome.outcome);
        },
      )
      // Called again on every rejoin after a lost connection, and on every loss.
      .subscribe((status) => {
        this.subscribed = status === "SUBSCRIBED";
        if (this.subscribed) this.joinedOnce();
      });
  }

  subscribe(listener: (commandId: string, outcome?: CommandOutcome) => void): void {
    this.listeners.push(listener);
  }

  live(): boolean {
    return this.subscribed;
  }
}

/** The outcome a changed row carries; undefined when the row lacks the fields it needs. */
export function outcomeOf(
  row: Record<string, unknown> | undefined,
): { id: string; outcome: CommandOutcome } | undefined {
  if (!row || typeof row.id !== "string" || typeof row.status !== "string") return undefined;
  if (!FINAL_STATUSES.split(",").includes(row.status)) return undefined;
  return {
    id: row.id,
    outcome: {
      status: row.status,
      result: row.result ?? null,
      error: typeof row.error === "string" ? row.error : null,
    },
  };
}
