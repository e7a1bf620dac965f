// The rig-api handler against an in-memory database and a virtual clock: who is refused and
// how, and how long a command request waits for the program's answer.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  COMMAND_WAIT_MS,
  type CommandOutcome,
  createRigApi,
  DbRefusal,
  INVALID_KEY_BUDGET,
  MAX_BODY_BYTES,
  type PublishedState,
  type RemoteKey,
  type RigApiDb,
  sha256Hex,
} from "../../supabase/functions/rig-api/handler.ts";
import { outcomeOf } from "../../supabase/functions/rig-api/realtime_feed.ts";

const NOW = Date.parse("2026-12-15T22:00:00Z");

/** Sleeps end at once (time jumps ahead), or, when held, only as advance() reaches them. */
class VirtualClock {
  t = NOW;
  held = false;
  private timers: { at: number; wake: () => void }[] = [];
  now = () => new Date(this.t);
  sleep = (ms: number) => {
    if (!this.held) {
      this.t += ms;
      return Promise.resolve();
    }
    return new Promise<void>((wake) => this.timers.push({ at: this.t + ms, wake }));
  };
  async advance(ms: number) {
    const end = this.t + ms;
    for (;;) {
      this.timers.sort((a, b) => a.at - b.at);
      const next = this.timers[0];
      if (!next || next.at > end) break;
      this.timers.shift();
      this.t = next.at;
      next.wake();
      await settle();
    }
    this.t = end;
  }
}

/** Lets every promise chain that can move on do so. */
async function settle() {
  for (let i = 0; i < 20; i++) await new Promise((r) => setImmediate(r));
}

class FakeDb implements RigApiDb {
  keys = new Map<string, RemoteKey>();
  allowed = true;
  state: PublishedState = {
    enabled: true,
    state: { heating: false },
    updatedAt: new Date(NOW - 5000).toISOString(),
  };
  recorded: { keyId: string; action: string; args: Record<string, unknown> }[] = [];
  reads: string[][] = [];
  /** Outcome reported at each poll, the last one repeating. */
  outcomes: (CommandOutcome | null)[] = [
    { status: "done", result: { heating: true }, error: null },
  ];
  polls = 0;

  invalidKeyCalls = new Map<string, number>();
  counted = 0;

  async admit(hash: string) {
    const key = this.keys.get(hash);
    if (!key) return null;
    if (key.revoked)
      return { key, allowed: false, published: { enabled: false, state: {}, updatedAt: null } };
    if (this.allowed) this.counted++;
    return { key, allowed: this.allowed, published: await this.readState() };
  }
  async countInvalidKey(address: string) {
    const n = (this.invalidKeyCalls.get(address) ?? 0) + 1;
    this.invalidKeyCalls.set(address, n);
    return { allowed: n <= INVALID_KEY_BUDGET };
  }
  async readState() {
    return this.state;
  }
  async recordCommand(keyId: string, action: string, args: Record<string, unknown>) {
    this.recorded.push({ keyId, action, args });
    return `cmd-${this.recorded.length}`;
  }
  async commandOutcomes(ids: string[]) {
    this.reads.push(ids);
    const outcome = this.outcomes[Math.min(this.polls, this.outcomes.length - 1)]!;
    this.polls++;
    return new Map(outcome ? ids.map((id) => [id, outcome] as const) : []);
  }
}

/** An outcome feed the test announces on by hand. */
class ManualFeed {
  private listeners: ((id: string, outcome?: CommandOutcome) => void)[] = [];
  isLive = true;
  subscribe(l: (id: string, outcome?: CommandOutcome) => void) {
    this.listeners.push(l);
  }
  announce(id: string, outcome?: CommandOutcome) {
    for (const l of this.listeners) l(id, outcome);
  }
  live() {
    return this.isLive;
  }
}

async function setup(scope: RemoteKey["scope"] = "fire", revoked = false, feed?: ManualFeed) {
  const db = new FakeDb();
  const clock = new VirtualClock();
  const plain = "trv_ABCDEFGHJKLMNPQRSTUVWXYZabcdef";
  db.keys.set(await sha256Hex(plain), {
    keyId: "key-1",
    userId: "user-1",
    name: "Home",
    scope,
    revoked,
  });
  const api = createRigApi({ db, clock, outcomes: feed });
  const call = async (path: string, init: RequestInit & { key?: string | null } = {}) => {
    const headers = new Headers(init.headers);
    if (init.key !== null) headers.set("Authorization", `Bearer ${init.key ?? plain}`);
    const res = await api(new Request(`http://localhost/rig-api${path}`, { ...init, headers }));
    return {
      status: res.status,
      headers: res.headers,
      body: (res.status === 204 ? null : await res.json()) as Record<string, unknown>,
    };
  };
  const command = (body: unknown, key?: string | null) =>
    call("/v1/command", {
      method: "POST",
      key,
      body: typeof body === "string" ? body : JSON.stringify(body),
    });
  return { db, clock, call, command };
}

test("sha256Hex is lower-case hex of the UTF-8 bytes", async () => {
  assert.equal(
    await sha256Hex("abc"),
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
  );
});

describe("refusals", () => {
  const cases: {
    name: string;
    scope?: RemoteKey["scope"];
    revoked?: boolean;
    arrange?: (db: FakeDb) => void;
    send: (
      t: Awaited<ReturnType<typeof setup>>,
    ) => ReturnType<Awaited<ReturnType<typeof setup>>["call"]>;
    status: number;
    error: string;
  }[] = [
    {
      name: "no key",
      send: (t) => t.command({ action: "stop" }, null),
      status: 401,
      error: "missing_key",
    },
    {
      name: "unknown key",
      send: (t) => t.command({ action: "stop" }, "trv_wrong"),
      status: 401,
      error: "invalid_key",
    },
    {
      name: "revoked key",
      revoked: true,
      send: (t) => t.command({ action: "stop" }),
      status: 401,
      error: "revoked_key",
    },
    {
      name: "daily limit used up",
      arrange: (db) => (db.allowed = false),
      send: (t) => t.call("/v1/state"),
      status: 429,
      error: "daily_limit",
    },
    {
      name: "remote control switched off",
      arrange: (db) => (db.state = { ...db.state, enabled: false }),
      send: (t) => t.command({ action: "stop" }),
      status: 503,
      error: "remote_off",
    },
    {
      name: "never published",
      arrange: (db) => (db.state = { enabled: false, state: {}, updatedAt: null }),
      send: (t) => t.call("/v1/state"),
      status: 503,
      error: "remote_off",
    },
    {
      name: "state older than a minute: the app is gone",
      arrange: (db) =>
        (db.state = { ...db.state, updatedAt: new Date(NOW - 61_000).toISOString() }),
      send: (t) => t.call("/v1/state"),
      status: 503,
      error: "remote_off",
    },
    {
      name: "read key sends a command",
      scope: "read",
      send: (t) => t.command({ action: "stop" }),
      status: 403,
      error: "read_only_key",
    },
    {
      name: "settings key starts a session",
      scope: "settings",
      send: (t) => t.command({ action: "start" }),
      status: 403,
      error: "needs_fire_scope",
    },
    {
      name: "settings key adds time",
      scope: "settings",
      send: (t) => t.command({ action: "add_time" }),
      status: 403,
      error: "needs_fire_scope",
    },
    {
      name: "unknown action",
      send: (t) => t.command({ action: "explode" }),
      status: 400,
      error: "unknown_action",
    },
    {
      name: "args not an object",
      send: (t) => t.command({ action: "set_profile", args: [1] }),
      status: 400,
      error: "bad_request",
    },
    { name: "body not JSON", send: (t) => t.command("{action"), status: 400, error: "bad_request" },
    {
      name: "GET of the command route",
      send: (t) => t.call("/v1/command"),
      status: 405,
      error: "method_not_allowed",
    },
    { name: "unknown route", send: (t) => t.call("/v2/state"), status: 404, error: "not_found" },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const t = await setup(c.scope, c.revoked);
      c.arrange?.(t.db);
      const res = await c.send(t);
      assert.equal(res.status, c.status);
      assert.equal(res.body.error, c.error);
      assert.equal(typeof res.body.message, "string");
      assert.deepEqual(t.db.recorded, [], "a refused request records no command");
    });
  }

  test("a database that does not answer in time gives busy, not an internal error", async () => {
    const t = await setup();
    t.db.admit = async () => {
      throw new DOMException("The operation was aborted due to timeout", "TimeoutError");
    };
    const res = await t.command({ action: "stop" });
    assert.equal(res.status, 503);
    assert.equal(res.body.error, "busy");
  });

  test("a body over the bound is refused with 413 before the call is counted", async () => {
    const big = JSON.stringify({ action: "stop", args: { pad: "x".repeat(MAX_BODY_BYTES) } });
    for (const declared of [true, false]) {
      const t = await setup();
      const body = declared
        ? big
        : new ReadableStream<Uint8Array>({
            start(c) {
              // Sent in pieces with no Content-Length: the bound holds while reading.
              const bytes = new TextEncoder().encode(big);
              for (let i = 0; i < bytes.length; i += 4096) c.enqueue(bytes.subarray(i, i + 4096));
              c.close();
            },
          });
      const res = await t.call("/v1/command", {
        method: "POST",
        body,
        ...(declared ? {} : { duplex: "half" }),
      } as RequestInit);
      assert.equal(res.status, 413, declared ? "declared" : "streamed");
      assert.equal(res.body.error, "too_large");
      assert.equal(t.db.counted, 0);
      assert.deepEqual(t.db.recorded, []);
    }
  });

  test("invalid keys from one address are refused with 429 once its budget is spent", async () => {
    const t = await setup();
    const from = (address: string, key = "trv_wrong") =>
      t.call("/v1/state", { key, headers: { "X-Forwarded-For": `${address}, 10.0.0.1` } });
    for (let i = 0; i < INVALID_KEY_BUDGET; i++)
      assert.equal((await from("203.0.113.7")).status, 401);
    const over = await from("203.0.113.7");
    assert.equal(over.status, 429);
    assert.equal(over.body.error, "too_many_invalid_keys");
    assert.ok(Number(over.headers.get("Retry-After")) > 0);
    // Once known, the address is answered without asking the database again.
    await from("203.0.113.7");
    assert.equal(t.db.invalidKeyCalls.get("203.0.113.7"), INVALID_KEY_BUDGET + 1);
    // Another address and a valid key from the same address are not held back.
    assert.equal((await from("198.51.100.2")).status, 401);
    assert.equal((await from("203.0.113.7", "trv_ABCDEFGHJKLMNPQRSTUVWXYZabcdef")).status, 200);
  });

  test("a key revoked while the request runs gives revoked_key, not an internal error", async () => {
    const t = await setup();
    t.db.recordCommand = async () => {
      throw new DbRefusal("42501", "This key is unknown or revoked.");
    };
    const res = await t.command({ action: "stop" });
    assert.equal(res.status, 401);
    assert.equal(res.body.error, "revoked_key");
  });

  test("the daily limit says when it resets", async () => {
    const t = await setup();
    t.db.allowed = false;
    const res = await t.call("/v1/state");
    assert.equal(res.headers.get("Retry-After"), String(2 * 3600)); // 22:00 UTC to midnight
  });
});

describe("accepted requests", () => {
  test("state answers from what the program published", async () => {
    const t = await setup("read");
    const res = await t.call("/v1/state");
    assert.equal(res.status, 200);
    assert.deepEqual(res.body, {
      online: true,
      state: { heating: false },
      updated_at: t.db.state.updatedAt,
    });
  });

  test("a settings key may stop, and the answer is the program's outcome", async () => {
    const t = await setup("settings");
    t.db.outcomes = [
      { status: "pending", result: null, error: null },
      { status: "running", result: null, error: null },
      { status: "done", result: { heating: false }, error: null },
    ];
    const res = await t.command({ action: "stop" });
    assert.deepEqual(t.db.recorded, [{ keyId: "key-1", action: "stop", args: {} }]);
    assert.equal(res.status, 200);
    assert.deepEqual(res.body, { ok: true, id: "cmd-1", result: { heating: false } });
  });

  test("a refusal by the program is passed on", async () => {
    const t = await setup();
    t.db.outcomes = [{ status: "failed", result: null, error: "No rig connected." }];
    const res = await t.command({ action: "start" });
    assert.deepEqual(res.body, { ok: false, id: "cmd-1", error: "No rig connected." });
  });

  test("a command nobody claimed in time is reported as dropped", async () => {
    const t = await setup();
    t.db.outcomes = [{ status: "expired", result: null, error: null }];
    const res = await t.command({ action: "set_temperature", args: { temp: 420 } });
    assert.equal(res.status, 504);
    assert.equal(res.body.ok, false);
  });

  test("the wait ends after COMMAND_WAIT_MS and says so", async () => {
    const t = await setup();
    t.db.outcomes = [{ status: "running", result: null, error: null }];
    const started = t.clock.t;
    const res = await t.command({ action: "stop" });
    assert.equal(t.clock.t - started, COMMAND_WAIT_MS);
    assert.equal(res.status, 202);
    assert.equal(res.body.status, "running");
    assert.match(String(res.body.message), /within 10 seconds/);
  });

  test("concurrent commands share one read per tick", async () => {
    const t = await setup();
    t.db.outcomes = [
      { status: "running", result: null, error: null },
      { status: "done", result: {}, error: null },
    ];
    t.clock.held = true;
    const pending = Promise.all(Array.from({ length: 50 }, () => t.command({ action: "stop" })));
    while (t.db.recorded.length < 50) await settle();
    await t.clock.advance(500);
    const answers = await pending;
    assert.ok(answers.every((a) => a.status === 200 && a.body.ok === true));
    assert.equal(t.db.reads.length, 2);
    assert.equal(new Set(t.db.reads[0]).size, 50);
  });

  test("an announced outcome is read at once, without waiting for the timed read", async () => {
    const feed = new ManualFeed();
    const t = await setup("fire", false, feed);
    t.clock.held = true;
    const pending = t.command({ action: "stop" });
    while (t.db.recorded.length < 1) await settle();
    await settle();
    assert.equal(t.db.reads.length, 0);
    feed.announce("cmd-1");
    const res = await pending;
    assert.equal(res.status, 200);
    assert.equal(t.db.reads.length, 1);
    assert.equal(t.clock.t, NOW, "no virtual time passed");
  });

  test("with announcements, a lost one is caught by the fallback read", async () => {
    const t = await setup("fire", false, new ManualFeed());
    const started = t.clock.t;
    const res = await t.command({ action: "stop" });
    assert.equal(res.status, 200);
    assert.equal(t.clock.t - started, 1000);
  });

  describe("announcements", () => {
    const done: CommandOutcome = { status: "done", result: { by: "word" }, error: null };
    const cases: {
      name: string;
      /** Announces from inside recordCommand, before the request starts waiting. */
      early?: CommandOutcome | "id only";
      /** Announces once the request waits. */
      later?: CommandOutcome | "id only";
      live?: boolean;
      reads: number;
      waitedMs: number;
      result: unknown;
    }[] = [
      {
        name: "an outcome carried by the word answers without a read",
        later: done,
        reads: 0,
        waitedMs: 0,
        result: { by: "word" },
      },
      {
        name: "an outcome announced before the wait starts answers at once",
        early: done,
        reads: 0,
        waitedMs: 0,
        result: { by: "word" },
      },
      {
        name: "an id announced before the wait starts is read at once",
        early: "id only",
        reads: 1,
        waitedMs: 0,
        result: { heating: true },
      },
      {
        name: "word with an outcome that is not final starts a read",
        later: { status: "running", result: null, error: null },
        reads: 1,
        waitedMs: 0,
        result: { heating: true },
      },
      {
        name: "while the feed is down, outcomes are read as often as without one",
        live: false,
        reads: 1,
        waitedMs: 250,
        result: { heating: true },
      },
    ];
    for (const c of cases) {
      test(c.name, async () => {
        const feed = new ManualFeed();
        feed.isLive = c.live ?? true;
        const t = await setup("fire", false, feed);
        const announce = (word: CommandOutcome | "id only" | undefined, id: string) => {
          if (word) feed.announce(id, word === "id only" ? undefined : word);
        };
        const record = t.db.recordCommand.bind(t.db);
        t.db.recordCommand = async (...args) => {
          const id = await record(...args);
          announce(c.early, id);
          return id;
        };
        t.clock.held = true;
        let answeredAt: number | undefined;
        const pending = t.command({ action: "stop" }).then((res) => {
          answeredAt = t.clock.t;
          return res;
        });
        while (t.db.recorded.length < 1) await settle();
        await settle();
        announce(c.later, "cmd-1");
        await settle();
        await t.clock.advance(COMMAND_WAIT_MS);
        const res = await pending;
        assert.equal(res.status, 200);
        assert.deepEqual(res.body.result, c.result);
        assert.equal(t.db.reads.length, c.reads);
        assert.equal(answeredAt! - NOW, c.waitedMs, "virtual time waited");
      });
    }
  });

  test("announced rows give an outcome only when final and well formed", () => {
    const id = "6f1c1d2e-0000-4000-8000-000000000001";
    const cases: [Record<string, unknown> | undefined, ReturnType<typeof outcomeOf>][] = [
      [
        { id, status: "done", result: { ok: 1 }, error: null },
        { id, outcome: { status: "done", result: { ok: 1 }, error: null } },
      ],
      [
        { id, status: "failed", result: null, error: "No rig." },
        { id, outcome: { status: "failed", result: null, error: "No rig." } },
      ],
      [
        { id, status: "expired" },
        { id, outcome: { status: "expired", result: null, error: null } },
      ],
      [{ id, status: "running", result: null, error: null }, undefined],
      [{ id, status: 3 }, undefined],
      [{ status: "done" }, undefined],
      [{ id: 7, status: "done" }, undefined],
      [undefined, undefined],
    ];
    for (const [row, expected] of cases) assert.deepEqual(outcomeOf(row), expected);
  });

  test("a command that is gone is reported as dropped", async () => {
    const t = await setup();
    t.db.outcomes = [null];
    const res = await t.command({ action: "stop" });
    assert.equal(res.status, 504);
  });

  test("the hosted and the local path both reach the routes", async () => {
    const t = await setup();
    const api = createRigApi({ db: t.db, clock: t.clock });
    for (const url of ["http://x/rig-api/v1/state", "http://x/functions/v1/rig-api/v1/state/"]) {
      const res = await api(
        new Request(url, {
          headers: { Authorization: "Bearer trv_ABCDEFGHJKLMNPQRSTUVWXYZabcdef" },
        }),
      );
      assert.equal(res.status, 200, url);
    }
  });

  test("keys are looked up by the digest the deployment hands in", async () => {
    const t = await setup();
    const plain = "trv_ABCDEFGHJKLMNPQRSTUVWXYZabcdef";
    t.db.keys.set(`digest of ${plain}`, t.db.keys.get(await sha256Hex(plain))!);
    t.db.keys.delete(await sha256Hex(plain));
    const api = createRigApi({ db: t.db, clock: t.clock, sha256: (text) => `digest of ${text}` });
    const res = await api(
      new Request("http://x/rig-api/v1/state", { headers: { Authorization: `Bearer ${plain}` } }),
    );
    assert.equal(res.status, 200);
  });

  test("browsers get their preflight answered", async () => {
    const t = await setup();
    const res = await t.call("/v1/command", { method: "OPTIONS", key: null });
    assert.equal(res.status, 204);
  });
});
