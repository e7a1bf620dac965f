// The local backend: auth, REST, realtime and functions on 127.0.0.1 at the first free
// port from 54321, over a PostgreSQL database that already holds the migrations.
//   DB_URL=<superuser url> AUTHENTICATOR_URL=<login url of authenticator> tsx main.ts --data <folder>
// (the connection URLs come from the environment, so their passwords stay out of the process list)
// Prints API_URL=..., ANON_KEY=... and SERVICE_ROLE_KEY=..., then serves until SIGTERM/SIGINT.
import { createHash } from "node:crypto";
import { existsSync, readFileSync } from "node:fs";
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import pg from "pg";
import {
  type CommandOutcome,
  createRigApi,
  type OutcomeFeed,
} from "../../supabase/functions/rig-api/handler.ts";
import { outcomeOf } from "../../supabase/functions/rig-api/realtime_feed.ts";
import { AuthService } from "./auth.ts";
import { Catalog } from "./catalog.ts";
import { type CallerContext, isApiRole, loadRoleSettings } from "./db.ts";
import { FunctionsService } from "./functions.ts";
import {
  apiKey,
  BodyTooLarge,
  bearer,
  corsHeaders,
  declaredTooLarge,
  sendJson,
  sendTooLarge,
} from "./http_util.ts";
import { RealtimeService } from "./realtime.ts";
import { RestService } from "./rest.ts";
import { PgRigApiDb, serviceRolePool } from "./rig_api_db.ts";
import { Secrets } from "./secrets.ts";

const FIRST_PORT = 54321;
const PORTS_TRIED = 100;

interface Services {
  secrets: Secrets;
  auth: AuthService;
  rest: RestService;
  realtime: RealtimeService;
  functions: FunctionsService;
}

async function main(): Promise<void> {
  const { values } = parseArgs({ options: { data: { type: "string" } } });
  const adminUrl = process.env.DB_URL;
  if (!values.data || !adminUrl) {
    console.error(
      "usage: DB_URL=<superuser url> [AUTHENTICATOR_URL=<url>] main.ts --data <folder>",
    );
    process.exit(2);
  }
  const apiUrlDb = process.env.AUTHENTICATOR_URL ?? withUser(adminUrl, "authenticator");
  const secrets = await Secrets.load(values.data);
  const adminDb = overSocket(adminUrl, values.data);
  const apiDb = overSocket(apiUrlDb, values.data);
  const admin = new pg.Pool({ ...adminDb, max: 4 });
  const api = new pg.Pool({ ...apiDb, max: 20 });
  // Change delivery has connections of its own, so requests queued on a lock cannot hold it up.
  const realtimeReads = new pg.Pool({ ...apiDb, max: 6 });
  // The rig-api function's calls: its own connections, so a burst of them never queues behind
  // the program's claims of the very commands it waits for (or the other way round).
  const rigApiPool = serviceRolePool(apiDb, 10);
  const listener = new pg.Client(adminDb);
  await listener.connect();
  await admin.query(
    readFileSync(join(dirname(fileURLToPath(import.meta.url)), "standin.sql"), "utf8"),
  );
  const catalog = new Catalog(admin);
  await catalog.load();
  await loadRoleSettings(admin);
  const outcomes = await outcomeFeed(listener);

  const server = createServer();
  const port = await listenOnFirstFreePort(server);
  const base = `http://127.0.0.1:${port}`;
  const realtime = new RealtimeService(realtimeReads, catalog, secrets);
  await realtime.start(listener);
  const services: Services = {
    secrets,
    auth: new AuthService(admin, secrets, `${base}/auth/v1`),
    rest: new RestService(api, catalog),
    realtime,
    functions: new FunctionsService({
      "rig-api": createRigApi({
        db: new PgRigApiDb(rigApiPool),
        clock: systemClock,
        outcomes,
        // Node's own hash answers at once; WebCrypto's goes through the thread pool.
        sha256: (text) => createHash("sha256").update(text).digest("hex"),
      }),
    }),
  };
  server.on("request", (req, res) => {
    route(services, req, res).catch((e: unknown) => {
      if (e instanceof BodyTooLarge) {
        if (!res.headersSent) sendTooLarge(res);
        return;
      }
      console.error("request failed:", e);
      if (!res.headersSent)
        sendJson(res, 500, { code: "500", message: "internal error", details: null, hint: null });
      else res.destroy();
    });
  });
  server.on("upgrade", (req, socket, head) => {
    const url = new URL(req.url ?? "/", base);
    if (url.pathname !== "/realtime/v1/websocket") return socket.destroy();
    realtime.upgrade(req, socket, head, url).catch(() => socket.destroy());
  });

  process.stdout.write(
    `API_URL=${base}\nANON_KEY=${secrets.anonKey}\nSERVICE_ROLE_KEY=${secrets.serviceRoleKey}\n`,
  );

  const stop = () => {
    realtime.close();
    server.close();
    server.closeAllConnections();
    void Promise.allSettled([
      api.end(),
      realtimeReads.end(),
      rigApiPool.end(),
      admin.end(),
      listener.end(),
    ]).then(() => process.exit(0));
  };
  process.once("SIGTERM", stop);
  process.once("SIGINT", stop);
}

/**
 * Announcements of recorded command outcomes, heard on the change listener's connection: the
 * outcome as JSON when it fit in the notification, else the command's id alone.
 */
async function outcomeFeed(listener: pg.Client): Promise<OutcomeFeed> {
  const listeners: ((id: string, outcome?: CommandOutcome) => void)[] = [];
  listener.on("notification", (n) => {
    if (n.channel !== "rig_api_outcome" || !n.payload) return;
    const word: { id: string; outcome?: CommandOutcome } | undefined = n.payload.startsWith("{")
      ? announcedOutcome(n.payload)
      : { id: n.payload };
    if (word) for (const l of listeners) l(word.id, word.outcome);
  });
  await listener.query("listen rig_api_outcome");
  return { subscribe: (l) => void listeners.push(l) };
}

function announcedOutcome(payload: string): ReturnType<typeof outcomeOf> {
  try {
    return outcomeOf(JSON.parse(payload) as Record<string, unknown>);
  } catch {
    return undefined;
  }
}

const systemClock = {
  now: () => new Date(),
  sleep: (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)),
};

async function route(s: Services, req: IncomingMessage, res: ServerResponse): Promise<void> {
  const url = new URL(req.url ?? "/", "http://127.0.0.1");
  const path = url.pathname;
  if (req.method === "OPTIONS") {
    res.writeHead(200, corsHeaders(req));
    return void res.end();
  }
  res.setHeader("Access-Control-Allow-Origin", "*");
  // Refused before any key is checked or any call counted; the body is never read.
  if (declaredTooLarge(req)) return sendTooLarge(res);
  const service = /^\/(auth|rest|functions)\/v1(\/.*)?$/.exec(path);
  if (!service) return sendJson(res, 404, { message: "no Route matched with those values" });
  const [, kind, rest = "/"] = service;
  if (kind === "functions") return s.functions.handle(req, res, rest);
  const key = apiKey(req, url);
  if (!key)
    return sendJson(res, 401, {
      message: "No API key found in request",
      hint: "No `apikey` request header or url param was found.",
    });
  const project = await s.secrets.verify(key);
  if ("error" in project || !["anon", "service_role"].includes(String(project.claims.role)))
    return sendJson(res, 401, {
      message: "Invalid API key",
      hint: "Double check your Supabase `anon` or `service_role` API key.",
    });
  if (kind === "auth") return s.auth.handle(req, res, rest, url);
  const caller = await callerOf(s.secrets, bearer(req) ?? key, req, rest);
  if ("error" in caller)
    return sendJson(res, 401, caller.error, {
      "WWW-Authenticate": `Bearer error="invalid_token", error_description="${caller.error.message}"`,
    });
  return s.rest.handle(req, res, rest, url, caller);
}

async function callerOf(
  secrets: Secrets,
  token: string,
  req: IncomingMessage,
  path: string,
): Promise<
  CallerContext | { error: { code: string; message: string; details: null; hint: null } }
> {
  const verified = await secrets.verify(token);
  if ("error" in verified)
    return { error: { code: "PGRST303", message: verified.error, details: null, hint: null } };
  const role = verified.claims.role;
  if (!isApiRole(role))
    return {
      error: { code: "PGRST303", message: "JWT claims invalid: role", details: null, hint: null },
    };
  return { role, claims: verified.claims, readOnly: false, method: req.method, path };
}

/**
 * The connection to the URL's database over the cluster's Unix socket in the data folder when
 * it is there (a query costs the server less than over TCP), else over the URL itself.
 */
function overSocket(url: string, data: string): pg.ClientConfig {
  const u = new URL(url);
  const dir = join(data, "pg");
  if (!u.port || !existsSync(join(dir, `.s.PGSQL.${u.port}`))) return { connectionString: url };
  return {
    host: dir,
    port: Number(u.port),
    user: decodeURIComponent(u.username),
    password: decodeURIComponent(u.password),
    database: decodeURIComponent(u.pathname.slice(1)) || "postgres",
  };
}

function withUser(url: string, user: string): string {
  const u = new URL(url);
  u.username = user;
  u.password = "";
  return u.toString();
}

function listenOnFirstFreePort(server: Server): Promise<number> {
  return new Promise((resolve, reject) => {
    let port = FIRST_PORT;
    const attempt = () => {
      server.once("error", (e: NodeJS.ErrnoException) => {
        if (e.code === "EADDRINUSE" && port < FIRST_PORT + PORTS_TRIED) {
          port++;
          attempt();
        } else reject(e);
      });
      server.listen(port, "127.0.0.1", () => {
        server.removeAllListeners("error");
        resolve(port);
      });
    };
    attempt();
  });
}

main().catch((e: unknown) => {
  console.error("local backend: could not start:", e);
  process.exit(1);
});
