// The public remote-control API: outside software sends a remote key and either reads the
// rig's published state or sends one command, which the running program claims, runs and
// answers. Web-standard Request/Response only, so the hosted runtime and the local backend
// serve the same code; the database and the clock are handed in.

import type { Clock } from "./clock.ts";
import type { CommandOutcome } from "./command_outcome.ts";
import { OutcomeWatcher } from "./outcome_watcher.ts";

export type { Clock, CommandOutcome };

export const DAILY_CALL_LIMIT = 500;
/** How long a command request waits for the program's answer. */
export const COMMAND_WAIT_MS = 10_000;
const MAX_KEY_LENGTH = 200;
/** A command body is an action and a few arguments; anything larger is refused unread. */
export const MAX_BODY_BYTES = 16 * 1024;
/** Calls with keys that do not exist, per client address and minute, before 429. */
export const INVALID_KEY_BUDGET = 20;
/** The program republishes at least every 20 s while it runs; older state means it is gone. */
export const STATE_STALE_MS = 60_000;

export const ACTIONS = [
  "start",
  "stop",
  "add_time",
  "quick_adjust",
  "set_profile",
  "set_temperature",
  "set_mode",
  "set_hold_time",
  "set_curve",
  "set_light_mode",
  "set_brightness",
  "set_stealth",
  "set_haptic",
  "set_auto_off",
] as const;

/** Actions that put heat on: only a "fire" key may send them. add_time lengthens a session. */
export const FIRE_ACTIONS: readonly string[] = ["start", "add_time"];

export type Scope = "read" | "settings" | "fire";

export interface RemoteKey {
  keyId: string;
  userId: string;
  name: string;
  scope: Scope;
  revoked: boolean;
}

export interface PublishedState {
  enabled: boolean;
  state: unknown;
  updatedAt: string | null;
}

/** A key that exists, with what its call was given when the key is not revoked. */
export interface Admission {
  key: RemoteKey;
  /** The call was counted; false when the day's limit was reached (or the key is revoked). */
  allowed: boolean;
  /** What the key's user last published (enabled false when never, or the key is revoked). */
  published: PublishedState;
}

/** The service-role database calls the API needs. */
export interface RigApiDb {
  /**
   * The key stored with this SHA-256 hex digest, revoked or not; null when there is none. For a
   * key that is not revoked, in the same call: one call of its user counted on the current UTC
   * day unless the day's limit is reached, the user's published state read, the key marked used.
   */
  admit(hash: string): Promise<Admission | null>;
  /** Stores a pending command under the key's name, marks the key used, gives the command id. */
  recordCommand(keyId: string, action: string, args: Record<string, unknown>): Promise<string>;
  /** The status and outcome of each command; a command that is gone has no entry. */
  commandOutcomes(commandIds: string[]): Promise<Map<string, CommandOutcome>>;
  /** Counts one call with a key that does not exist from this address in the current minute. */
  countInvalidKey(address: string): Promise<{ allowed: boolean }>;
}

/**
 * Word that a command's outcome was recorded, sooner than the next read would find it; with
 * the outcome itself when the feed carries it, which saves the read.
 */
export interface OutcomeFeed {
  subscribe(listener: (commandId: string, outcome?: CommandOutcome) => void): void;
  /** Whether word arrives now; while it does not, outcomes are read as often as without a feed. */
  live?(): boolean;
}

/** The database refused a call with this SQLSTATE (42501: the key is unknown or revoked). */
export class DbRefusal extends Error {
  constructor(
    readonly code: string,
    message: string,
  ) {
    super(message);
  }
}

export interface RigApiDeps {
  db: RigApiDb;
  clock: Clock;
  outcomes?: OutcomeFeed;
  /** SHA-256 of the text as lower-case hex; WebCrypto's by default. */
  sha256?: (text: string) => string | Promise<string>;
}

const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Methods": "GET, POST, OPTIONS",
  "Access-Control-Allow-Headers": "authorization, content-type, apikey, x-client-info",
};

class ApiError extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly headers: Record<string, string> = {},
  ) {
    super(message);
  }
}

export function createRigApi(deps: RigApiDeps): (req: Request) => Promise<Response> {
  const feed = deps.outcomes;
  const watcher = new OutcomeWatcher(
    (ids) => deps.db.commandOutcomes(ids),
    deps.clock,
    () => feed !== undefined && (feed.live?.() ?? true),
  );
  feed?.subscribe((id, outcome) => watcher.recorded(id, outcome));
  const blocked = new BlockedAddresses(deps.clock);
  return async (req) => {
    try {
      return await route(deps, watcher, blocked, req);
    } catch (e) {
      if (e instanceof ApiError)
        return json(e.status, { error: e.code, message: e.message }, e.headers);
      // The key was revoked between reading it and using it.
      if (e instanceof DbRefusal && e.code === "42501")
        return json(401, { error: "revoked_key", message: REVOKED_MESSAGE }, AUTH_HEADER);
      if (e instanceof Error && e.name === "TimeoutError")
        return json(
          503,
          { error: "busy", message: "The service is busy. Try again in a moment." },
          { "Retry-After": "5" },
        );
      console.error("rig-api: request failed:", e);
      return json(500, {
        error: "internal",
        message: "Something went wrong on our side. Try again.",
      });
    }
  };
}

async function route(
  deps: RigApiDeps,
  watcher: OutcomeWatcher,
  blocked: BlockedAddresses,
  req: Request,
): Promise<Response> {
  if (req.method === "OPTIONS") return new Response(null, { status: 204, headers: CORS });
  const path = routePath(new URL(req.url).pathname);
  const method = path === "/v1/state" ? "GET" : path === "/v1/command" ? "POST" : undefined;
  if (!method)
    throw new ApiError(404, "not_found", "No such route. Use GET /v1/state or POST /v1/command.");
  if (req.method !== method)
    throw new ApiError(405, "method_not_allowed", `Use ${method} for ${path}.`, {
      Allow: `${method}, OPTIONS`,
    });

  // The body is read (bounded) before the key is checked, so a refused one is never counted.
  const body = method === "POST" ? await readBody(req) : "";
  const { key, allowed, published } = await authenticate(deps, blocked, req);
  if (!allowed) refuseOverDailyLimit(deps);
  if (path === "/v1/state") {
    requireLive(deps, published);
    return json(200, { online: true, state: published.state, updated_at: published.updatedAt });
  }
  if (key.scope === "read")
    throw new ApiError(403, "read_only_key", "This key is read only. It can't send commands.");
  const { action, args } = commandBody(body);
  if (key.scope !== "fire" && FIRE_ACTIONS.includes(action))
    throw new ApiError(
      403,
      "needs_fire_scope",
      `This key can't send ${action}. That needs a Settings + Fire key.`,
    );
  requireLive(deps, published);
  const id = await deps.db.recordCommand(key.keyId, action, args);
  return answer(id, await watcher.wait(id, COMMAND_WAIT_MS));
}

/** The route below the function's name: hosted requests arrive as /rig-api/v1/..., others may not. */
function routePath(pathname: string): string {
  const at = pathname.indexOf("/rig-api");
  const rest = at >= 0 ? pathname.slice(at + "/rig-api".length) : pathname;
  return rest.replace(/\/+$/, "") || "/";
}

const AUTH_HEADER = { "WWW-Authenticate": 'Bearer realm="rig-api"' };
const REVOKED_MESSAGE = "This key was deleted and no longer works.";

async function authenticate(
  { db, sha256 = sha256Hex }: RigApiDeps,
  blocked: BlockedAddresses,
  req: Request,
): Promise<Admission> {
  const match = /^Bearer\s+(\S+)\s*$/i.exec(req.headers.get("Authorization") ?? "");
  if (!match)
    throw new ApiError(
      401,
      "missing_key",
      "Send your remote key as Authorization: Bearer trv_...",
      AUTH_HEADER,
    );
  const plain = match[1]!;
  const admitted = plain.length <= MAX_KEY_LENGTH ? await db.admit(await sha256(plain)) : null;
  if (!admitted) {
    const address = clientAddress(req);
    // An address known to be over its budget is answered without asking the database again.
    if (!blocked.has(address) && (await db.countInvalidKey(address)).allowed)
      throw new ApiError(401, "invalid_key", "This key isn't valid.", AUTH_HEADER);
    blocked.add(address);
    throw new ApiError(
      429,
      "too_many_invalid_keys",
      "Too many calls with keys that aren't valid came from your address. Try again in a minute.",
      { ...AUTH_HEADER, "Retry-After": String(blocked.secondsLeft()) },
    );
  }
  if (admitted.key.revoked) throw new ApiError(401, "revoked_key", REVOKED_MESSAGE, AUTH_HEADER);
  return admitted;
}

/** The caller's address as the platform's gateway (or the local server) forwards it. */
function clientAddress(req: Request): string {
  const forwarded = req.headers.get("X-Forwarded-For")?.split(",")[0]?.trim();
  return (forwarded || "unknown").slice(0, 64);
}

/** Addresses over their invalid-key budget, until the end of the current minute. */
class BlockedAddresses {
  private readonly until = new Map<string, number>();
  constructor(private readonly clock: Clock) {}
  private minuteEnd(): number {
    return Math.floor(this.clock.now().getTime() / 60_000) * 60_000 + 60_000;
  }
  has(address: string): boolean {
    const until = this.until.get(address);
    if (until === undefined) return false;
    if (until > this.clock.now().getTime()) return true;
    this.until.delete(address);
    return false;
  }
  add(address: string): void {
    if (this.until.size > 10_000) this.until.clear();
    this.until.set(address, this.minuteEnd());
  }
  secondsLeft(): number {
    return Math.max(1, Math.ceil((this.minuteEnd() - this.clock.now().getTime()) / 1000));
  }
}

/** The body as text, refused with 413 when it declares or turns out larger than MAX_BODY_BYTES. */
async function readBody(req: Request): Promise<string> {
  const tooLarge = () =>
    new ApiError(413, "too_large", `The body must be at most ${MAX_BODY_BYTES} bytes.`);
  const declared = Number(req.headers.get("Content-Length") ?? 0);
  if (!(declared <= MAX_BODY_BYTES)) throw tooLarge();
  if (!req.body) return "";
  const reader = req.body.getReader();
  const chunks: Uint8Array[] = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.byteLength;
      if (size > MAX_BODY_BYTES) {
        void reader.cancel().catch(() => {});
        throw tooLarge();
      }
      chunks.push(value);
    }
  } catch (e) {
    if (e instanceof ApiError) throw e;
    throw new ApiError(400, "bad_request", "The body could not be read.");
  }
  const all = new Uint8Array(size);
  let at = 0;
  for (const c of chunks) {
    all.set(c, at);
    at += c.byteLength;
  }
  return new TextDecoder().decode(all);
}

function refuseOverDailyLimit(deps: RigApiDeps): never {
  const now = deps.clock.now();
  const midnight = Date.UTC(now.getUTCFullYear(), now.getUTCMonth(), now.getUTCDate() + 1);
  throw new ApiError(
    429,
    "daily_limit",
    `The daily limit of ${DAILY_CALL_LIMIT} calls is used up. It resets at midnight UTC.`,
    { "Retry-After": String(Math.ceil((midnight - now.getTime()) / 1000)) },
  );
}

function requireLive(deps: RigApiDeps, published: PublishedState): void {
  const age = published.updatedAt
    ? deps.clock.now().getTime() - Date.parse(published.updatedAt)
    : Infinity;
  if (!published.enabled || !(age <= STATE_STALE_MS))
    throw new ApiError(
      503,
      "remote_off",
      "Remote control is off: the app is closed, signed out or has cloud control switched off.",
    );
}

function commandBody(text: string): { action: string; args: Record<string, unknown> } {
  let body: unknown;
  try {
    body = JSON.parse(text);
  } catch {
    throw new ApiError(
      400,
      "bad_request",
      'The body must be JSON like {"action":"set_temperature","args":{"temp":420}}.',
    );
  }
  if (typeof body !== "object" || body === null || Array.isArray(body))
    throw new ApiError(400, "bad_request", "The body must be a JSON object with action and args.");
  const { action, args } = body as { action?: unknown; args?: unknown };
  if (typeof action !== "string" || !(ACTIONS as readonly string[]).includes(action))
    throw new ApiError(400, "unknown_action", `action must be one of: ${ACTIONS.join(", ")}.`);
  if (args !== undefined && args !== null && (typeof args !== "object" || Array.isArray(args)))
    throw new ApiError(400, "bad_request", "args must be a JSON object.");
  return { action, args: (args ?? {}) as Record<string, unknown> };
}

/** The caller's answer: the program's outcome, or word that the wait ran out. */
function answer(id: string, outcome: CommandOutcome | null): Response {
  if (outcome?.status === "done") return json(200, { ok: true, id, result: outcome.result });
  if (outcome?.status === "failed")
    return json(200, { ok: false, id, error: outcome.error ?? "The app refused it." });
  if (!outcome || outcome.status === "expired")
    return json(504, {
      ok: false,
      id,
      error: "The app didn't pick the command up in time, so it was dropped.",
    });
  const seconds = COMMAND_WAIT_MS / 1000;
  return json(202, {
    ok: null,
    id,
    status: outcome.status,
    message: `No answer from the app within ${seconds} seconds. The command is ${outcome.status === "running" ? "running" : "still waiting"}; it is dropped if the app doesn't pick it up.`,
  });
}

export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

function json(status: number, body: unknown, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(body), {
    status,
    headers: { "Content-Type": "application/json; charset=utf-8", ...CORS, ...headers },
  });
}
