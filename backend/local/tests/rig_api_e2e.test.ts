// The rig-api function end to end: keys made through the RPC, every refusal, the daily limit
// at call 501, and a command claimed and answered by a simulated program. Twice: as the local
// backend serves it (real HTTP, its database calls made directly), and as the hosted runtime
// runs it (the same handler with its REST calls and realtime outcomes, against this backend).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { createRigApi, type CommandOutcome } from "../../supabase/functions/rig-api/handler.ts";
import { RealtimeOutcomeFeed } from "../../supabase/functions/rig-api/realtime_feed.ts";
import { RestRigApiDb } from "../../supabase/functions/rig-api/rest_db.ts";
import {
  type Backend,
  createRemoteKey,
  newClient,
  signedInClient,
  startBackend,
  type SupabaseClient,
} from "./harness.ts";
import { type Listener, listen } from "./program_sim.ts";

let backend: Backend;
let service: SupabaseClient;

before(async () => {
  backend = await startBackend();
  service = newClient(backend.url, backend.serviceKey);
});

after(async () => {
  await service?.removeAllChannels();
  await backend?.stop();
});

type Call = (path: string, key: string | undefined, body?: unknown) => Promise<Response>;

/** The function as the local backend serves it. */
const overHttp: Call = (path, key, body) =>
  fetch(`${backend.url}/functions/v1/rig-api${path}`, request(key, body));

/** The function as the hosted runtime runs it: REST calls, outcomes from realtime. */
const hosted = (() => {
  let api: ((req: Request) => Promise<Response>) | undefined;
  const announced: { id: string; outcome?: CommandOutcome }[] = [];
  let feed: RealtimeOutcomeFeed | undefined;
  const call: Call = async (path, key, body) => {
    if (!api) {
      feed = new RealtimeOutcomeFeed(service);
      feed.subscribe((id, outcome) => announced.push({ id, outcome }));
      await feed.joined;
      const clock = {
        now: () => new Date(),
        sleep: (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)),
      };
      const db = new RestRigApiDb(backend.url, backend.serviceKey);
      api = createRigApi({ db, clock, outcomes: feed });
    }
    return api(new Request(`http://localhost/rig-api${path}`, request(key, body)));
  };
  return { call, announced, live: () => feed?.live() === true };
})();

function request(key: string | undefined, body: unknown): RequestInit {
  return {
    method: body === undefined ? "GET" : "POST",
    headers: {
      ...(key ? { Authorization: `Bearer ${key}` } : {}),
      "Content-Type": "application/json",
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  };
}

for (const [name, call] of [
  ["served by the local backend", overHttp],
  ["as the hosted runtime runs it", hosted.call],
] as const)
  describe(name, () => {
    let owner: { client: SupabaseClient; userId: string };
    let program: Listener;
    const keys: Record<"read" | "settings" | "fire" | "revoked", string> = {
      read: "",
      settings: "",
      fire: "",
      revoked: "",
    };

    before(async () => {
      owner = await signedInClient(backend);
      keys.read = (await createRemoteKey(owner.client, "Overlay", "read")).key;
      keys.settings = (await createRemoteKey(owner.client, "Home Assistant", "settings")).key;
      keys.fire = (await createRemoteKey(owner.client, "My script", "fire")).key;
      const revoked = await createRemoteKey(owner.client, "Old", "fire");
      keys.revoked = revoked.key;
      assert.equal((await owner.client.rpc("remote_revoke_key", { p_id: revoked.id })).error, null);
      program = await listen(owner.client, owner.userId, async (row) =>
        row.action === "set_temperature" && (row.args.temp as number) > 650
          ? { ok: false, error: "temp must be a whole number from 300 to 650" }
          : {
              ok: true,
              result: { heating: row.action === "start", ran: row.action, by: row.key_name },
            },
      );
    });

    after(async () => {
      await program?.stop();
    });

    async function rigApi(path: string, key: string | undefined, body?: unknown) {
      const res = await call(path, key, body);
      return { status: res.status, body: (await res.json()) as Record<string, unknown> };
    }

    async function publish(enabled: boolean) {
      const { error } = await owner.client.rpc("remote_publish_state", {
        p_enabled: enabled,
        p_state: enabled ? { connected: true } : {},
      });
      assert.equal(error, null);
    }

    test("while the program has not published, commands are refused", async () => {
      const res = await rigApi("/v1/command", keys.fire, { action: "stop" });
      assert.equal(res.status, 503);
      assert.equal(res.body.error, "remote_off");
    });

    test("keys and scopes", async () => {
      await publish(true);
      const cases = [
        { key: keys.read, path: "/v1/state", body: undefined, status: 200 },
        {
          key: keys.read,
          path: "/v1/command",
          body: { action: "stop" },
          status: 403,
          error: "read_only_key",
        },
        {
          key: keys.revoked,
          path: "/v1/state",
          body: undefined,
          status: 401,
          error: "revoked_key",
        },
        {
          key: "trv_" + "x".repeat(32),
          path: "/v1/state",
          body: undefined,
          status: 401,
          error: "invalid_key",
        },
        { key: undefined, path: "/v1/state", body: undefined, status: 401, error: "missing_key" },
        {
          key: keys.settings,
          path: "/v1/command",
          body: { action: "start" },
          status: 403,
          error: "needs_fire_scope",
        },
      ];
      for (const c of cases) {
        const res = await rigApi(c.path, c.key, c.body);
        assert.equal(res.status, c.status, JSON.stringify(c));
        assert.equal(res.body.error, c.error);
      }
      const state = await rigApi("/v1/state", keys.read);
      assert.deepEqual(state.body.state, { connected: true });
      assert.equal(program.inserted.length, 0, "no refused request became a command");
    });

    test("a command lands pending under the key's name, and the caller gets the program's answer", async () => {
      const before = program.inserted.length;
      const res = await rigApi("/v1/command", keys.fire, { action: "start" });
      assert.equal(res.status, 200);
      assert.deepEqual(res.body.result, { heating: true, ran: "start", by: "My script" });
      const row = program.inserted[before]!;
      assert.deepEqual(
        { status: row.status, key_name: row.key_name, action: row.action, id: row.id },
        { status: "pending", key_name: "My script", action: "start", id: res.body.id },
      );
      const listed = await owner.client
        .from("remote_commands")
        .select("status, key_name")
        .eq("id", res.body.id as string)
        .single();
      assert.deepEqual(listed.data, { status: "done", key_name: "My script" });

      const refused = await rigApi("/v1/command", keys.settings, {
        action: "set_temperature",
        args: { temp: 900 },
      });
      assert.deepEqual(
        [refused.status, refused.body.ok, refused.body.error],
        [200, false, "temp must be a whole number from 300 to 650"],
      );
    });

    test("switching remote control off refuses at once", async () => {
      await publish(false);
      const res = await rigApi("/v1/state", keys.read);
      assert.equal(res.status, 503);
      await publish(true);
    });

    test("call 501 of the UTC day is refused", async () => {
      const day = new Date().toISOString().slice(0, 10);
      const { error } = await service
        .from("remote_usage")
        .update({ calls: 499 })
        .eq("user_id", owner.userId)
        .eq("day", day);
      assert.equal(error, null);
      assert.equal((await rigApi("/v1/state", keys.read)).status, 200, "call 500 is allowed");
      const refused = await rigApi("/v1/state", keys.read);
      assert.equal(refused.status, 429);
      assert.equal(refused.body.error, "daily_limit");
      const usage = await owner.client.from("remote_usage").select("calls").eq("day", day).single();
      assert.deepEqual(usage.data, { calls: 500 });
    });
  });

test("the hosted runtime hears outcomes over realtime, with the outcome in the word", () => {
  assert.ok(hosted.live(), "the service-role subscription is in place");
  const started = hosted.announced.find(
    (a) => a.outcome?.status === "done" && (a.outcome.result as { ran?: string }).ran === "start",
  );
  assert.deepEqual(started?.outcome, {
    status: "done",
    result: { heating: true, ran: "start", by: "My script" },
    error: null,
  });
  const refused = hosted.announced.find((a) => a.outcome?.status === "failed");
  assert.equal(refused?.outcome?.error, "temp must be a whole number from 300 to 650");
});
