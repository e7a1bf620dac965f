// The official client (@supabase/supabase-js) against the local backend: accounts, tables,
// functions and their errors, the realtime change feed with row security, and broadcast.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import type { RealtimeChannel } from "@supabase/supabase-js";
import pg from "pg";
import WebSocket from "ws";
import {
  MAX_CHANNELS_PER_SOCKET,
  MAX_REFUSED_JOINS_PER_SOCKET,
  REFUSED_JOINS_CLOSE_REASON,
} from "../server/realtime.ts";
import {
  type Backend,
  createRemoteKey,
  newClient,
  signedInClient,
  startBackend,
  type SupabaseClient,
} from "./harness.ts";

let backend: Backend;
before(async () => (backend = await startBackend()));
after(async () => backend?.stop());

function anonClient(): SupabaseClient {
  return newClient(backend.url, backend.anonKey);
}

describe("auth", () => {
  test("sign up, sign in, refresh, read the user, sign out", async () => {
    const client = anonClient();
    const email = `auth${process.pid}@example.test`;
    const signUp = await client.auth.signUp({ email, password: "secret-pass" });
    assert.equal(signUp.error, null);
    assert.ok(signUp.data.session?.access_token, "confirmation is off, so sign-up signs in");

    const again = await client.auth.signUp({ email, password: "secret-pass" });
    assert.equal(again.error?.code, "user_already_exists");
    assert.equal(again.error?.status, 422);

    const wrong = await client.auth.signInWithPassword({ email, password: "not-the-pass" });
    assert.equal(wrong.error?.code, "invalid_credentials");
    assert.equal(wrong.error?.message, "Invalid login credentials");

    const signIn = await client.auth.signInWithPassword({ email, password: "secret-pass" });
    assert.equal(signIn.error, null);
    const first = signIn.data.session!;
    assert.equal(first.token_type, "bearer");

    const refreshed = await client.auth.refreshSession();
    assert.equal(refreshed.error, null);
    assert.notEqual(refreshed.data.session!.refresh_token, first.refresh_token);
    const reused = await anonClient().auth.refreshSession({ refresh_token: first.refresh_token });
    assert.equal(reused.error?.code, "refresh_token_already_used");

    const user = await client.auth.getUser();
    assert.equal(user.data.user?.id, signUp.data.user!.id);
    assert.equal(user.data.user?.email, email);

    const token = refreshed.data.session!.access_token;
    assert.equal((await client.auth.signOut()).error, null);
    // The server answers session_not_found, which the client reports as a missing session.
    const after = await client.auth.getUser(token);
    assert.equal(after.data.user, null);
    assert.equal(after.error?.name, "AuthSessionMissingError");
  });
});

describe("tables", () => {
  test("insert, select with filters, order and embedding, update, delete, single", async () => {
    const { client, userId } = await signedInClient(backend);
    const inserted = await client
      .from("devices")
      .insert([
        { device_type: "switch2", nickname: "Desk" },
        { device_type: "switchgo", nickname: "Travel" },
        { device_type: "switch2", nickname: "Spare" },
      ])
      .select("id, user_id, device_type, nickname");
    assert.equal(inserted.error, null);
    assert.equal(inserted.data!.length, 3);
    assert.ok(inserted.data!.every((d) => d.user_id === userId));
    const [desk, travel, spare] = inserted.data!;

    const stats = await client
      .from("device_stats")
      .insert({ device_id: desk!.id, total_cycles: 7, total_seconds: 300 });
    assert.equal(stats.error, null);
    assert.equal(stats.status, 201);

    const filtered = await client
      .from("devices")
      .select("nickname, device_stats(total_cycles)")
      .eq("device_type", "switch2")
      .in("nickname", ["Desk", "Spare", "Other"])
      .order("nickname", { ascending: false });
    assert.equal(filtered.error, null);
    assert.deepEqual(filtered.data, [
      { nickname: "Spare", device_stats: null },
      { nickname: "Desk", device_stats: { total_cycles: 7 } },
    ]);

    const paged = await client.from("devices").select("nickname").order("nickname").range(1, 2);
    assert.deepEqual(paged.data, [{ nickname: "Spare" }, { nickname: "Travel" }]);
    const limited = await client
      .from("devices")
      .select("nickname")
      .neq("nickname", "Desk")
      .ilike("nickname", "%A%")
      .limit(1);
    assert.deepEqual(limited.data, [{ nickname: "Spare" }]);
    const counted = await client.from("devices").select("*", { count: "exact", head: true });
    assert.equal(counted.count, 3);

    const updated = await client
      .from("devices")
      .update({ nickname: "Bag" })
      .eq("id", travel!.id)
      .select("nickname")
      .single();
    assert.equal(updated.error, null);
    assert.deepEqual(updated.data, { nickname: "Bag" });

    const deleted = await client.from("devices").delete().eq("id", spare!.id);
    assert.equal(deleted.error, null);
    assert.equal(deleted.status, 204);

    const none = await client.from("devices").select("id").eq("id", spare!.id).single();
    assert.equal(none.error?.code, "PGRST116");
    assert.equal(none.status, 406);
    const maybe = await client.from("devices").select("id").eq("id", spare!.id).maybeSingle();
    assert.equal(maybe.error, null);
    assert.equal(maybe.data, null);
  });

  test("upsert on a conflict column merges into the existing row", async () => {
    const { client, userId } = await signedInClient(backend);
    const first = await client
      .from("app_settings")
      .upsert(
        { user_id: userId, auto_connect: true, low_battery_threshold: 20 },
        { onConflict: "user_id" },
      )
      .select("user_id, auto_connect, low_battery_threshold");
    assert.equal(first.error, null);
    assert.equal(first.status, 201);
    const second = await client
      .from("app_settings")
      .upsert({ user_id: userId, low_battery_threshold: 35 }, { onConflict: "user_id" })
      .select("user_id, auto_connect, low_battery_threshold");
    assert.equal(second.error, null);
    assert.deepEqual(second.data, [
      { user_id: userId, auto_connect: true, low_battery_threshold: 35 },
    ]);
  });

  test("row security: another user and anon see none of the rows", async () => {
    const owner = await signedInClient(backend);
    const other = await signedInClient(backend);
    assert.equal(
      (await owner.client.from("devices").insert({ device_type: "switch2", nickname: "Mine" }))
        .error,
      null,
    );
    assert.deepEqual(
      (await other.client.from("devices").select("id").eq("user_id", owner.userId)).data,
      [],
    );
    // anon holds no table privileges at all: refused outright, as permission denied.
    const anon = await anonClient().from("devices").select("id");
    assert.equal(anon.data, null);
    assert.equal(anon.error?.code, "42501");
    assert.equal(anon.status, 401);
    const forged = await other.client
      .from("devices")
      .insert({ device_type: "switch2", user_id: owner.userId });
    assert.equal(forged.error?.code, "42501");
    assert.equal(forged.status, 403);
  });

  test("an unknown table is PGRST205", async () => {
    const { error, status } = await anonClient().from("no_such_table").select("*");
    assert.equal(error?.code, "PGRST205");
    assert.equal(status, 404);
  });
});

describe("functions", () => {
  test("RPCs return scalars and rows", async () => {
    const { client } = await signedInClient(backend);
    const key = await createRemoteKey(client, "Home Assistant", "settings");
    assert.match(key.id, /^[0-9a-f-]{36}$/);
    const keys = await client
      .from("remote_api_keys")
      .select("id, name, key_hint, scope")
      .is("revoked_at", null);
    assert.deepEqual(keys.data, [
      { id: key.id, name: "Home Assistant", key_hint: key.key.slice(-4), scope: "settings" },
    ]);
    const board = await client.rpc("get_leaderboard", { p_window: "weekly", p_scope: "global" });
    assert.equal(board.error, null);
    assert.ok(Array.isArray(board.data));
  });

  test("a raised error arrives with its code, message, details and hint", async () => {
    const { client } = await signedInClient(backend);
    const { error, status } = await client.rpc("get_leaderboard", { p_window: "yearly" });
    assert.equal(status, 400);
    assert.deepEqual(
      { code: error?.code, message: error?.message, details: error?.details, hint: error?.hint },
      {
        code: "22023",
        message: "Unknown leaderboard window: yearly",
        details: null,
        hint: "Use lifetime, monthly or weekly.",
      },
    );
  });

  test("the rig registry's refusals are client errors with their text", async () => {
    const owner = (await signedInClient(backend)).client;
    const other = (await signedInClient(backend)).client;
    const made = await owner.rpc("match_device", {
      p_serial_key: "s:00000000000000c1",
      p_name_key: null,
      p_type: "switch2",
    });
    assert.equal(made.error, null);
    const foreign = await other.rpc("repair_device_stats", {
      p_device_id: made.data,
      p_total_cycles: 1,
      p_most_in_day: 0,
      p_charge_cycles: 0,
      p_total_seconds: 60,
      p_fav_temp: null,
      p_fav_profile: null,
      p_fav_hold: null,
    });
    assert.equal(foreign.status, 400);
    assert.deepEqual(
      { code: foreign.error?.code, message: foreign.error?.message },
      { code: "P0001", message: "That rig is not on your profile." },
    );
    const stats = { device_id: made.data, total_cycles: 10, total_seconds: 600 };
    assert.equal((await owner.from("device_stats").upsert(stats)).error, null);
    const lower = await owner
      .from("device_stats")
      .upsert({ ...stats, total_cycles: 9 }, { onConflict: "device_id" });
    assert.equal(lower.status, 400);
    assert.equal(lower.error?.code, "23514");
    assert.match(lower.error?.message ?? "", /^A rig's counters only go up\./);

    // The refusals a person meets elsewhere are client errors with their text too.
    const nobody = "00000000-0000-0000-0000-0000000000ff";
    const refusals: [string, Record<string, unknown>, string][] = [
      [
        "set_profile_name",
        { p_device: made.data, p_slot: 1, p_name: "x" },
        "That rig is not on your profile.",
      ],
      ["accept_friend", { p_requester: nobody }, "No friend request from that user."],
      ["remote_revoke_key", { p_id: nobody }, "No such key."],
      [
        "remote_finish",
        { p_id: nobody, p_ok: true, p_result: null, p_error: null },
        "No running command with that id.",
      ],
    ];
    for (const [fn, args, message] of refusals) {
      const refused = await other.rpc(fn, args);
      assert.deepEqual(
        { fn, status: refused.status, code: refused.error?.code, message: refused.error?.message },
        { fn, status: 400, code: "P0001", message },
      );
    }
  });

  test("an unknown function is PGRST202", async () => {
    const { error, status } = await anonClient().rpc("no_such_function", { p_x: 1 });
    assert.equal(error?.code, "PGRST202");
    assert.equal(status, 404);
  });
});

describe("realtime", () => {
  function subscribed(channel: RealtimeChannel): Promise<void> {
    return new Promise((resolve, reject) =>
      channel.subscribe((status, err) => {
        if (status === "SUBSCRIBED") resolve();
        else if (status === "CHANNEL_ERROR" || status === "TIMED_OUT")
          reject(err ?? new Error(status));
      }),
    );
  }

  test("an INSERT on remote_commands reaches its own user only", async () => {
    const a = await signedInClient(backend);
    const b = await signedInClient(backend);
    const service = newClient(backend.url, backend.serviceKey);
    const keyA = await createRemoteKey(a.client, "A", "fire");
    const keyB = await createRemoteKey(b.client, "B", "fire");

    const seen: string[] = [];
    const spied: string[] = [];
    let firstOwn: (row: { user_id: string; action: string }) => void;
    const own = new Promise<{ user_id: string; action: string }>((resolve) => (firstOwn = resolve));
    const all = a.client
      .channel(`remote-${a.userId}`)
      .on(
        "postgres_changes",
        { event: "INSERT", schema: "public", table: "remote_commands" },
        (change) => {
          seen.push(change.new.user_id as string);
          firstOwn(change.new as { user_id: string; action: string });
        },
      );
    const spy = a.client.channel("spy").on(
      "postgres_changes",
      {
        event: "INSERT",
        schema: "public",
        table: "remote_commands",
        filter: `user_id=eq.${b.userId}`,
      },
      (c) => spied.push(c.new.id as string),
    );
    await Promise.all([subscribed(all), subscribed(spy)]);

    // B's command goes in first: changes are delivered in order, so had it leaked it would come first.
    for (const [keyId, action] of [
      [keyB.id, "stop"],
      [keyA.id, "start"],
    ] as const) {
      const { error } = await service.rpc("rig_api_record_command", {
        p_key_id: keyId,
        p_action: action,
        p_args: {},
      });
      assert.equal(error, null);
    }
    const row = await own;
    assert.deepEqual(
      { user_id: row.user_id, action: row.action },
      { user_id: a.userId, action: "start" },
    );
    assert.deepEqual(seen, [a.userId]);
    assert.deepEqual(spied, []);
    await a.client.removeAllChannels();
  });

  test("broadcast reaches the other members, and the sender only with self on", async () => {
    const { client: one } = await signedInClient(backend);
    const { client: two } = await signedInClient(backend);
    const received = (channel: RealtimeChannel) => {
      const list: unknown[] = [];
      const waiters: (() => void)[] = [];
      channel.on("broadcast", { event: "state" }, (m) => {
        list.push(m.payload);
        waiters.shift()?.();
      });
      const next = (count: number) =>
        new Promise<void>((resolve) =>
          list.length >= count ? resolve() : waiters.push(() => next(count).then(resolve)),
        );
      return { list, next };
    };
    const quiet = one.channel("rig:test-room", { config: { broadcast: { self: false } } });
    const echo = two.channel("rig:test-room", { config: { broadcast: { self: true, ack: true } } });
    const quietGot = received(quiet);
    const echoGot = received(echo);
    await Promise.all([subscribed(quiet), subscribed(echo)]);

    assert.equal(await quiet.send({ type: "broadcast", event: "state", payload: { n: 1 } }), "ok");
    await echoGot.next(1);
    assert.equal(await echo.send({ type: "broadcast", event: "state", payload: { n: 2 } }), "ok");
    await echoGot.next(2);
    await quietGot.next(1);
    assert.deepEqual(
      echoGot.list,
      [{ n: 1 }, { n: 2 }],
      "self on: the sender hears its own message",
    );
    assert.deepEqual(
      quietGot.list,
      [{ n: 2 }],
      "self off: the sender does not hear its own message",
    );
    await one.removeAllChannels();
    await two.removeAllChannels();
  });
});

describe("role settings", () => {
  test("each request runs with its own role's statement_timeout, whatever its connection ran before", async (t) => {
    if (!backend.dbUrl) return t.skip("needs the database of a backend of its own");
    // Reports the setting in force inside the request, as each role calls it.
    const owner = new pg.Client({ connectionString: backend.dbUrl });
    await owner.connect();
    try {
      await owner.query(`
        create function public.tmp_statement_timeout() returns text
        language sql stable set search_path = ''
        as $$ select pg_catalog.current_setting('statement_timeout') $$;
        grant execute on function public.tmp_statement_timeout() to anon, authenticated, service_role`);
      const user = (await signedInClient(backend)).client;
      const roles = [
        { role: "anon", client: anonClient(), timeout: "3s" },
        { role: "authenticated", client: user, timeout: "8s" },
        { role: "service_role", client: newClient(backend.url, backend.serviceKey), timeout: "0" },
      ];
      // More calls than the server has connections, every role over GET (read only) and POST,
      // so that connections pass from one role to another.
      const calls = Array.from({ length: 48 }, (_, i) => ({ ...roles[i % 3]!, get: i % 2 === 0 }));
      const answers = await Promise.all(
        calls.map(async (c) => {
          const { data, error } = await c.client.rpc("tmp_statement_timeout", {}, { get: c.get });
          return { role: c.role, get: c.get, timeout: error ? error.message : data };
        }),
      );
      assert.deepEqual(
        answers,
        calls.map((c) => ({ role: c.role, get: c.get, timeout: c.timeout })),
      );
    } finally {
      await owner.query("drop function if exists public.tmp_statement_timeout()");
      await owner.end();
    }
  });
});

describe("hostile clients", () => {
  const rest = (path: string, init: RequestInit & { token?: string } = {}) => {
    const headers = new Headers(init.headers);
    headers.set("apikey", backend.anonKey);
    if (init.token) headers.set("Authorization", `Bearer ${init.token}`);
    return fetch(`${backend.url}${path}`, { ...init, headers });
  };
  const restErrorShape = async (res: Response) => {
    const body = (await res.json()) as Record<string, unknown>;
    assert.deepEqual(Object.keys(body).sort(), ["code", "details", "hint", "message"]);
    return body;
  };

  test("malformed requests get a 4xx in the REST error shape", async () => {
    const { accessToken } = await signedInClient(backend);
    const deep = `(${"or(".repeat(3000)}id.eq.1${")".repeat(3000)})`;
    const cases: [string, RequestInit][] = [
      ["/rest/v1/devices?select=a%00b:id", {}],
      ["/rest/v1/dev%ZZices", {}],
      [
        "/rest/v1/devices",
        { method: "POST", body: "{}", headers: { "Content-Type": "application/json" } },
      ],
      [`/rest/v1/devices?or=${encodeURIComponent(deep)}`, {}],
      ["/rest/v1/rpc/my%E0friend_code", { method: "POST", body: "{}" }],
    ];
    for (const [path, init] of cases) {
      const res = await rest(path, { ...init, token: accessToken });
      assert.ok(res.status >= 400 && res.status < 500, `${path.slice(0, 40)}: ${res.status}`);
      await restErrorShape(res);
    }
  });

  test("bodies over the bound are refused with 413, declared or streamed", async () => {
    const big = Buffer.alloc(2 * 1024 * 1024, 0x20);
    const chunked = () =>
      new ReadableStream<Uint8Array>({
        start(c) {
          for (let i = 0; i < big.length; i += 65536) c.enqueue(big.subarray(i, i + 65536));
          c.close();
        },
      });
    for (const path of ["/rest/v1/devices", "/rest/v1/rpc/my_friend_code", "/auth/v1/signup"]) {
      for (const body of [big, chunked()]) {
        const res = await rest(path, {
          method: "POST",
          body,
          headers: { "Content-Type": "application/json" },
          duplex: "half",
        } as RequestInit).catch((e: Error) => e);
        // The server answers 413 and closes without reading the rest, so a client still
        // sending may see the connection end before it reads the answer.
        if (res instanceof Error) {
          const code = (res.cause as { code?: string } | undefined)?.code;
          assert.ok(code === "EPIPE" || code === "ECONNRESET", `${path}: ${res.message} ${code}`);
          continue;
        }
        assert.equal(res.status, 413, path);
        assert.equal((await restErrorShape(res)).code, "PGRST413");
      }
    }
  });

  test("attacks that fail: forged tokens, role claims, injections, other users' rows", async () => {
    const owner = await signedInClient(backend);
    const other = await signedInClient(backend);
    const mine = await owner.client
      .from("devices")
      .insert({ device_type: "switch2", nickname: "Victim" })
      .select("id")
      .single();
    assert.equal(mine.error, null);
    const victimId = mine.data!.id as string;
    const b64 = (v: unknown) => Buffer.from(JSON.stringify(v)).toString("base64url");
    const [, payload, signature] = other.accessToken.split(".");
    const claims = JSON.parse(Buffer.from(payload!, "base64url").toString()) as object;
    const tokens: [string, string][] = [
      [
        "alg none",
        `${b64({ alg: "none", typ: "JWT" })}.${b64({ ...claims, role: "service_role" })}.`,
      ],
      [
        "role claim changed",
        `${b64({ alg: "HS256", typ: "JWT" })}.${b64({ ...claims, role: "service_role" })}.${signature}`,
      ],
      [
        "sub claim changed",
        `${b64({ alg: "HS256", typ: "JWT" })}.${b64({ ...claims, sub: owner.userId })}.${signature}`,
      ],
      [
        "postgres role",
        `${b64({ alg: "HS256", typ: "JWT" })}.${b64({ ...claims, role: "postgres" })}.${signature}`,
      ],
      [
        "signed with another secret",
        `${b64({ alg: "HS256", typ: "JWT" })}.${b64({ role: "service_role", exp: 4102444800 })}.c2lnbmF0dXJl`,
      ],
    ];
    for (const [name, token] of tokens) {
      const res = await rest("/rest/v1/devices?select=id", { token });
      assert.equal(res.status, 401, name);
    }
    const payloads = [
      "id;drop table public.devices--",
      "id) or (1=1",
      '"id"; select pg_sleep(5)--',
      "' or '1'='1",
      "id,(select email from auth.users)",
      "nickname::text",
      "user_id->>0",
      "*,users(*)",
      "id.eq.1)or(true",
      "1 union select id from public.devices",
      'id" from public.devices; --',
      "pg_sleep(5)",
    ];
    const post = (query: string, body: unknown, prefer = "") =>
      rest(`/rest/v1/devices?${query}`, {
        method: "POST",
        token: other.accessToken,
        body: JSON.stringify(body),
        headers: { "Content-Type": "application/json", Prefer: prefer },
      });
    for (const p of payloads) {
      const q = encodeURIComponent(p);
      const answers = await Promise.all([
        rest(`/rest/v1/devices?select=${q}`, { token: other.accessToken }),
        rest(`/rest/v1/devices?select=id&nickname=eq.${q}`, { token: other.accessToken }),
        rest(`/rest/v1/devices?select=id&${q}=eq.1`, { token: other.accessToken }),
        rest(`/rest/v1/devices?select=id&order=${q}`, { token: other.accessToken }),
        rest(`/rest/v1/devices?select=id&or=(${q})`, { token: other.accessToken }),
        post(`on_conflict=${q}`, { device_type: "switch2" }, "resolution=merge-duplicates"),
        post(`columns=${q}`, [{ device_type: "switch2" }]),
      ]);
      for (const res of answers) {
        const text = await res.text();
        assert.ok(res.status < 500, `${p}: ${res.status} ${text}`);
        assert.ok(!text.includes(victimId), `${p}: the victim's row leaked`);
      }
    }
    // Cross-user: reads, writes and embedding through another user's row find nothing.
    const read = await other.client
      .from("devices")
      .select("id, device_stats(*)")
      .eq("id", victimId);
    assert.deepEqual(read.data, []);
    const write = await other.client
      .from("devices")
      .update({ nickname: "Mine" })
      .eq("id", victimId)
      .select();
    assert.deepEqual(write.data, []);
    const gone = await other.client.from("devices").delete().eq("id", victimId).select();
    assert.deepEqual(gone.data, []);
    const still = await owner.client.from("devices").select("nickname").eq("id", victimId).single();
    assert.deepEqual(still.data, { nickname: "Victim" });
  });

  test("realtime bounds: channels per socket, frame size, sockets per address", async () => {
    const wsUrl = `${backend.url.replace(/^http/, "ws")}/realtime/v1/websocket?apikey=${backend.anonKey}&vsn=1.0.0`;
    const open = () =>
      new Promise<WebSocket | number>((resolve) => {
        const ws = new WebSocket(wsUrl);
        ws.once("open", () => resolve(ws));
        ws.once("unexpected-response", (_req, res) => resolve(res.statusCode ?? 0));
      });
    const first = (await open()) as WebSocket;
    const replies: { status: string; response: { reason?: string } }[] = [];
    first.on("message", (data) => {
      const msg = JSON.parse(data.toString()) as { event: string; payload: (typeof replies)[0] };
      if (msg.event === "phx_reply") replies.push(msg.payload);
    });
    for (let i = 0; i < 101; i++)
      first.send(
        JSON.stringify({ topic: `realtime:t${i}`, event: "phx_join", payload: {}, ref: String(i) }),
      );
    while (replies.length < 101) await new Promise((r) => setTimeout(r, 20));
    assert.equal(replies.filter((r) => r.status === "ok").length, 100);
    const refused = replies.find((r) => r.status === "error");
    assert.match(String(refused?.response.reason), /^ChannelRateLimitReached: Too many channels/);

    const closed = new Promise<number>((resolve) => first.once("close", (code) => resolve(code)));
    first.send(Buffer.alloc(300 * 1024, 0x20).toString());
    assert.equal(await closed, 1009);

    // A socket that keeps joining past its bound is closed once its refusals are used up.
    const joiner = (await open()) as WebSocket;
    let refusals = 0;
    joiner.on("message", (data) => {
      const msg = JSON.parse(data.toString()) as { event: string; payload: { status: string } };
      if (msg.event === "phx_reply" && msg.payload.status === "error") refusals++;
    });
    const joinerClosed = new Promise<[number, string]>((resolve) =>
      joiner.once("close", (code, reason) => resolve([code, reason.toString()])),
    );
    const joins = MAX_CHANNELS_PER_SOCKET + MAX_REFUSED_JOINS_PER_SOCKET + 50;
    for (let i = 0; i < joins; i++)
      joiner.send(
        JSON.stringify({ topic: `realtime:j${i}`, event: "phx_join", payload: {}, ref: String(i) }),
      );
    assert.deepEqual(await joinerClosed, [1008, REFUSED_JOINS_CLOSE_REASON]);
    assert.equal(refusals, MAX_REFUSED_JOINS_PER_SOCKET);

    const sockets: WebSocket[] = [];
    let status: number | undefined;
    for (let i = 0; i < 40 && status === undefined; i++) {
      const s = await open();
      if (typeof s === "number") status = s;
      else sockets.push(s);
    }
    assert.equal(status, 429);
    assert.ok(sockets.length <= 20);
    for (const s of sockets) s.terminate();
  });
});
