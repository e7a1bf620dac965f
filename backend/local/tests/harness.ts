// Starts a local backend of its own (scripts/backend in a fresh data folder) for a test or a
// benchmark, and makes signed-in supabase-js clients against it.
import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { chmodSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { fileURLToPath } from "node:url";
import { createClient, type SupabaseClient } from "@supabase/supabase-js";
import WebSocket from "ws";

export type { SupabaseClient };
/** For the benches outside this folder, which cannot resolve its packages themselves. */
export { WebSocket };

/** A client as the program makes one; Node 20 has no WebSocket of its own, so ws is handed in. */
export function newClient(url: string, key: string): SupabaseClient {
  return createClient(url, key, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as never },
  });
}

const REPO = fileURLToPath(new URL("../../../", import.meta.url));
const START_TIMEOUT_MS = 180_000;

export interface Backend {
  url: string;
  anonKey: string;
  serviceKey: string;
  /** The database owner's connection URL, for tests that set the database up; not for a running one. */
  dbUrl?: string;
  stop(): Promise<void>;
}

/** A backend of its own, or the running one named by TROVIK_BACKEND_URL, _ANON_KEY and _SERVICE_KEY. */
export async function startBackend(): Promise<Backend> {
  const running = process.env.TROVIK_BACKEND_URL;
  if (running)
    return {
      url: running,
      anonKey: process.env.TROVIK_BACKEND_ANON_KEY ?? "",
      serviceKey: process.env.TROVIK_BACKEND_SERVICE_KEY ?? "",
      stop: async () => undefined,
    };
  const data = mkdtempSync(join(tmpdir(), "trovik-backend-"));
  chmodSync(data, 0o755); // the database server may run as another account when we are root
  const child = spawn(join(REPO, "scripts/backend"), ["--data", data], {
    env: { ...process.env, TROVIK_BACKEND_SKIP_SETUP: "1" },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const errors: string[] = [];
  child.stderr!.on("data", (chunk: Buffer) => errors.push(chunk.toString()));
  const stop = async () => {
    if (child.exitCode === null) {
      const exited = new Promise((resolve) => child.once("exit", resolve));
      child.kill("SIGTERM");
      await exited;
    }
    rmSync(data, { recursive: true, force: true });
  };
  try {
    const lines = await readStartLines(child);
    const cluster = execFileSync(join(REPO, "backend/local/db/cluster.sh"), ["url", data], {
      encoding: "utf8",
    });
    return {
      url: lines.API_URL!,
      anonKey: lines.ANON_KEY!,
      serviceKey: lines.SERVICE_ROLE_KEY!,
      dbUrl: /^DB_URL=(.*)$/m.exec(cluster)?.[1],
      stop,
    };
  } catch (e) {
    await stop();
    throw new Error(`${(e as Error).message}\n${errors.join("").slice(-3000)}`);
  }
}

function readStartLines(child: ChildProcess): Promise<Record<string, string>> {
  return new Promise((resolve, reject) => {
    const lines: Record<string, string> = {};
    const timer = setTimeout(
      () => reject(new Error("the backend did not start in time")),
      START_TIMEOUT_MS,
    );
    child.once("exit", (code) => reject(new Error(`the backend exited with ${code}`)));
    createInterface({ input: child.stdout! }).on("line", (line) => {
      const m = /^([A-Z_]+)=(.*)$/.exec(line);
      if (m) lines[m[1]!] = m[2]!;
      if (lines.API_URL && lines.ANON_KEY && lines.SERVICE_ROLE_KEY) {
        clearTimeout(timer);
        resolve(lines);
      }
    });
  });
}

let accounts = 0;

/** A new account, signed in, with its own client. */
export async function signedInClient(
  backend: Backend,
): Promise<{ client: SupabaseClient; userId: string; email: string; accessToken: string }> {
  const client = newClient(backend.url, backend.anonKey);
  const email = `user${process.pid}x${++accounts}@example.test`;
  const { data, error } = await client.auth.signUp({ email, password: "correct horse battery" });
  if (error || !data.user || !data.session) throw new Error(`sign-up failed: ${error?.message}`);
  return { client, userId: data.user.id, email, accessToken: data.session.access_token };
}

/** SHA-256 in lower-case hex, as the program digests remote keys. */
export async function sha256Hex(text: string): Promise<string> {
  const digest = await crypto.subtle.digest("SHA-256", new TextEncoder().encode(text));
  return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, "0")).join("");
}

/** Makes a remote key through the RPC, as the program does; gives its id and the plain key. */
export async function createRemoteKey(
  client: SupabaseClient,
  name: string,
  scope: "read" | "settings" | "fire",
): Promise<{ id: string; key: string }> {
  const alphabet = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
  const bytes = crypto.getRandomValues(new Uint8Array(32));
  const key = "trv_" + Array.from(bytes, (b) => alphabet[b % alphabet.length]).join("");
  const { data, error } = await client.rpc("remote_create_key", {
    p_name: name,
    p_scope: scope,
    p_hash: await sha256Hex(key),
    p_hint: key.slice(-4),
  });
  if (error) throw new Error(`remote_create_key failed: ${error.message}`);
  return { id: data as string, key };
}
