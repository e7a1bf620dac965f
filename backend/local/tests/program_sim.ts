// A stand-in for the program's remote-control listener: signed in as the owner, it hears new
// commands through the realtime change feed, claims each with remote_claim and answers with
// remote_finish, as the program does.
import type { RealtimeChannel } from "@supabase/supabase-js";
import type { SupabaseClient } from "./harness.ts";

export interface Claimed {
  id: string;
  action: string;
  args: Record<string, unknown>;
  key_name: string | null;
}

export type Runner = (
  row: Claimed,
) => Promise<{ ok: true; result: unknown } | { ok: false; error: string }>;

export interface Listener {
  /** Rows as they arrived in the change feed, before any claim. */
  inserted: Record<string, unknown>[];
  /** Ids this listener claimed. */
  claimed: string[];
  stop(): Promise<void>;
}

export async function listen(
  client: SupabaseClient,
  userId: string,
  run: Runner,
  name = "remote",
): Promise<Listener> {
  const listener: Listener = {
    inserted: [],
    claimed: [],
    stop: async () => void (await client.removeChannel(channel)),
  };
  const handle = async (id: string) => {
    const { data, error } = await client.rpc("remote_claim", { p_id: id });
    const row = (Array.isArray(data) ? data[0] : data) as Claimed | undefined;
    if (error || !row?.id) return;
    listener.claimed.push(row.id);
    const outcome = await run(row);
    await client.rpc("remote_finish", {
      p_id: row.id,
      p_ok: outcome.ok,
      p_result: outcome.ok ? (outcome.result ?? null) : null,
      p_error: outcome.ok ? null : outcome.error,
    });
  };
  const channel: RealtimeChannel = client.channel(`${name}-${userId}`).on(
    "postgres_changes",
    {
      event: "INSERT",
      schema: "public",
      table: "remote_commands",
      filter: `user_id=eq.${userId}`,
    },
    (change) => {
      listener.inserted.push(change.new);
      void handle(change.new.id as string);
    },
  );
  await new Promise<void>((resolve, reject) =>
    channel.subscribe((status, err) => {
      if (status === "SUBSCRIBED") resolve();
      else if (status === "CHANNEL_ERROR" || status === "TIMED_OUT")
        reject(err ?? new Error(status));
    }),
  );
  return listener;
}
