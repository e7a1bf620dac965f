// /realtime/v1/websocket: Phoenix channels (vsn 1.0.0 objects, 2.0.0 arrays and binary
// broadcast pushes) with broadcast between sockets and postgres_changes fed by the
// triggers of standin.sql. A change reaches a subscriber only if the row, read again by its
// primary key as that subscriber's role and claims, is visible to it: row security decides.
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import type pg from "pg";
import { WebSocketServer, type WebSocket, type RawData } from "ws";
import type { Catalog, Table } from "./catalog.ts";
import { asCaller, isApiRole, type ApiRole } from "./db.ts";
import { parseReadQuery, type Filter } from "./rest_query.ts";
import { ident, Params, qualified, whereClause } from "./rest_sql.ts";
import type { Claims, Secrets } from "./secrets.ts";

export const CHANGE_CHANNEL = "standin_realtime";
/** Channels one socket may have joined at once; a join beyond it is refused. */
export const MAX_CHANNELS_PER_SOCKET = 100;
/** The largest frame a socket may send; a larger one closes the socket (1009). */
export const MAX_FRAME_BYTES = 256 * 1024;
/**
 * Joins one socket may have refused for being over its channel bound; the next closes the
 * socket (1008), so a client that keeps trying costs the server no more replies.
 */
export const MAX_REFUSED_JOINS_PER_SOCKET = 100;
export const REFUSED_JOINS_CLOSE_REASON = "Too many refused channel joins";
/** Open sockets per client address; further upgrades are answered 429. */
export const MAX_SOCKETS_PER_ADDRESS = 20;

interface Message {
  topic: string;
  event: string;
  payload: Record<string, unknown>;
  ref: string | null;
  join_ref?: string | null;
}

interface Subscription {
  id: number;
  event: string;
  schema: string;
  table: string;
  filterText: string;
  filter?: Filter;
}

interface Channel {
  socket: Connection;
  topic: string;
  joinRef: string | null;
  self: boolean;
  ack: boolean;
  role: ApiRole;
  claims: Claims;
  subscriptions: Subscription[];
  expiryTimer?: NodeJS.Timeout;
}

interface Change {
  schema: string;
  table: string;
  type: "INSERT" | "UPDATE" | "DELETE";
  pk: Record<string, unknown>;
  commit_timestamp: string;
}

let nextSubscriptionId = 1;

export class RealtimeService {
  private readonly wss = new WebSocketServer({ noServer: true, maxPayload: MAX_FRAME_BYTES });
  private readonly socketsPerAddress = new Map<string, number>();
  private readonly channels = new Set<Channel>();
  /** Changes are pushed in the order the database announced them, though read concurrently. */
  private deliveries: Promise<void> = Promise.resolve();

  constructor(
    private readonly pool: pg.Pool,
    private readonly catalog: Catalog,
    private readonly secrets: Secrets,
  ) {}

  /** Listens for the change notifications of standin.sql on a dedicated connection. */
  async start(listener: pg.Client): Promise<void> {
    listener.on("notification", (n) => {
      if (n.channel !== CHANGE_CHANNEL || !n.payload) return;
      const change = JSON.parse(n.payload) as Change;
      const ready = this.prepareChange(change).catch(() => []);
      this.deliveries = this.deliveries.then(async () => {
        for (const push of await ready) push();
      });
    });
    await listener.query(`listen ${ident(CHANGE_CHANNEL)}`);
  }

  async upgrade(req: IncomingMessage, socket: Duplex, head: Buffer, url: URL): Promise<void> {
    const key = url.searchParams.get("apikey") ?? (req.headers["x-api-key"] as string | undefined);
    const refuse = (status: number, error: string) => {
      const body = JSON.stringify({ error });
      const reason = { 401: "Unauthorized", 429: "Too Many Requests" }[status as 401 | 429];
      socket.end(
        `HTTP/1.1 ${status} ${reason ?? "Forbidden"}\r\nContent-Type: application/json\r\n` +
          `Content-Length: ${Buffer.byteLength(body)}\r\nConnection: close\r\n\r\n${body}`,
      );
    };
    if (!key) return refuse(401, "API key is missing");
    const verified = await this.secrets.verify(key);
    if ("error" in verified)
      return refuse(
        401,
        verified.error === "JWT expired"
          ? "Token has expired"
          : "The token provided is not a valid JWT",
      );
    const address = req.socket.remoteAddress ?? "unknown";
    const open = this.socketsPerAddress.get(address) ?? 0;
    if (open >= MAX_SOCKETS_PER_ADDRESS)
      return refuse(
        429,
        `Too many connections from your address (at most ${MAX_SOCKETS_PER_ADDRESS})`,
      );
    const vsn = url.searchParams.get("vsn") === "2.0.0" ? "2.0.0" : "1.0.0";
    this.wss.handleUpgrade(req, socket, head, (ws) => {
      this.socketsPerAddress.set(address, (this.socketsPerAddress.get(address) ?? 0) + 1);
      ws.once("close", () => {
        const left = (this.socketsPerAddress.get(address) ?? 1) - 1;
        if (left > 0) this.socketsPerAddress.set(address, left);
        else this.socketsPerAddress.delete(address);
      });
      new Connection(this, ws, vsn, key);
    });
  }

  close(): void {
    for (const c of this.wss.clients) c.terminate();
    this.wss.close();
  }

  async join(conn: Connection, msg: Message): Promise<void> {
    if (msg.topic === "realtime:")
      return conn.reply(msg, "error", {
        reason: "TopicNameRequired: You must provide a topic name",
      });
    // Joins still being checked count too, so a burst of joins cannot slip past the bound.
    if (
      !conn.channels.has(msg.topic) &&
      conn.channels.size + conn.joining >= MAX_CHANNELS_PER_SOCKET
    ) {
      if (++conn.refusedJoins > MAX_REFUSED_JOINS_PER_SOCKET)
        return conn.close(1008, REFUSED_JOINS_CLOSE_REASON);
      return conn.reply(msg, "error", {
        reason: `ChannelRateLimitReached: Too many channels (at most ${MAX_CHANNELS_PER_SOCKET} per connection)`,
      });
    }
    conn.joining++;
    try {
      await this.joinChecked(conn, msg);
    } finally {
      conn.joining--;
    }
  }

  private async joinChecked(conn: Connection, msg: Message): Promise<void> {
    const payload = msg.payload;
    const config = (payload.config ?? {}) as Record<string, unknown>;
    const broadcast = (config.broadcast ?? {}) as Record<string, unknown>;
    const token = typeof payload.access_token === "string" ? payload.access_token : conn.apiKey;
    const auth = await this.authorize(token);
    if ("reason" in auth) return conn.reply(msg, "error", { reason: auth.reason });
    const requested = Array.isArray(config.postgres_changes)
      ? (config.postgres_changes as Record<string, unknown>[])
      : [];
    const subscriptions: Subscription[] = [];
    const problems: string[] = [];
    for (const r of requested) {
      const sub = await this.subscription(r);
      if (typeof sub === "string") problems.push(sub);
      else subscriptions.push(sub);
    }
    conn.leave(msg.topic);
    const channel: Channel = {
      socket: conn,
      topic: msg.topic,
      joinRef: msg.join_ref ?? msg.ref,
      self: broadcast.self === true,
      ack: broadcast.ack === true,
      ...auth,
      subscriptions,
    };
    this.watchExpiry(channel);
    this.channels.add(channel);
    conn.channels.set(msg.topic, channel);
    conn.reply(msg, "ok", {
      postgres_changes: subscriptions.map((s) => ({
        id: s.id,
        event: s.event,
        schema: s.schema,
        table: s.table,
        ...(s.filterText ? { filter: s.filterText } : {}),
      })),
    });
    if (requested.length === 0) return;
    const channelName = msg.topic.replace(/^realtime:/, "");
    conn.push(msg.topic, "system", {
      extension: "postgres_changes",
      channel: channelName,
      ...(problems.length
        ? {
            status: "error",
            message: `Unable to subscribe to changes with given parameters. Please check Realtime is enabled for the given connect parameters: [${problems.join(", ")}]`,
          }
        : { status: "ok", message: "Subscribed to PostgreSQL" }),
    });
  }

  async updateToken(channel: Channel, token: unknown): Promise<void> {
    if (typeof token !== "string" || token.startsWith("sb_")) return;
    const auth = await this.authorize(token);
    if ("reason" in auth) return this.closeChannel(channel, auth.reason);
    Object.assign(channel, auth);
    this.watchExpiry(channel);
  }

  broadcast(channel: Channel, msg: Message): void {
    for (const other of this.channels) {
      if (other.topic !== channel.topic) continue;
      if (other === channel && !channel.self) continue;
      other.socket.push(other.topic, "broadcast", msg.payload);
    }
    if (channel.ack) channel.socket.reply(msg, "ok", {});
  }

  remove(channel: Channel): void {
    clearTimeout(channel.expiryTimer);
    this.channels.delete(channel);
  }

  private async authorize(
    token: string,
  ): Promise<{ role: ApiRole; claims: Claims } | { reason: string }> {
    const verified = await this.secrets.verify(token);
    if ("error" in verified)
      return {
        reason:
          verified.error === "JWT expired"
            ? "InvalidJWTToken: Token has expired"
            : "InvalidJWTToken: The token provided is not a valid JWT",
      };
    const role = verified.claims.role;
    if (!isApiRole(role) || typeof verified.claims.exp !== "number")
      return { reason: "InvalidJWTToken: Fields `role` and `exp` are required in JWT" };
    return { role, claims: verified.claims };
  }

  private watchExpiry(channel: Channel): void {
    clearTimeout(channel.expiryTimer);
    const ms = Number(channel.claims.exp) * 1000 - Date.now();
    // Tokens valid for years (the project keys) need no timer; setTimeout cannot hold them anyway.
    if (ms > 2 ** 31 - 1) return;
    channel.expiryTimer = setTimeout(
      () => this.closeChannel(channel, "Token has expired"),
      Math.max(ms, 0),
    );
    channel.expiryTimer.unref();
  }

  private closeChannel(channel: Channel, message: string): void {
    const conn = channel.socket;
    conn.push(channel.topic, "system", {
      extension: "system",
      status: "error",
      message,
      channel: channel.topic.replace(/^realtime:/, ""),
    });
    conn.push(channel.topic, "phx_close", {}, channel.joinRef);
    conn.channels.delete(channel.topic);
    this.remove(channel);
  }

  private async subscription(r: Record<string, unknown>): Promise<Subscription | string> {
    const event = String(r.event ?? "*").toUpperCase();
    const schema = String(r.schema ?? "public");
    const tableName = String(r.table ?? "");
    const filterText = typeof r.filter === "string" ? r.filter : "";
    const described = `${schema}:${tableName}:${event}${filterText ? `:${filterText}` : ""}`;
    if (!["INSERT", "UPDATE", "DELETE", "*"].includes(event) || schema !== "public")
      return described;
    const published = await this.pool.query(
      `select 1 from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public' and tablename = $1`,
      [tableName],
    );
    const table = await this.catalog.table(tableName);
    if (!published.rowCount || !table) return described;
    let filter: Filter | undefined;
    if (filterText) {
      const eq = filterText.indexOf("=");
      try {
        filter = parseReadQuery(
          new URLSearchParams([[filterText.slice(0, eq), filterText.slice(eq + 1)]]),
        ).filters[0];
        const column = filter?.kind === "condition" ? filter.column : undefined;
        if (!table.columns.some((c) => c.name === column)) return described;
      } catch {
        return described;
      }
    }
    return { id: nextSubscriptionId++, event, schema, table: tableName, filterText, filter };
  }

  /**
   * Reads the changed row as every subscriber, all at once, and gives back the pushes to
   * make; the caller makes them in the order the changes came.
   */
  private async prepareChange(change: Change): Promise<(() => void)[]> {
    const table = await this.catalog.table(change.table);
    if (!table || change.schema !== "public" || change.type === "DELETE") return [];
    const perChannel = [...this.channels].map(async (channel) => {
      const subs = channel.subscriptions.filter(
        (s) => s.table === change.table && (s.event === "*" || s.event === change.type),
      );
      const rows = await Promise.all(
        subs.map((s) => this.readAsSubscriber(channel, table, change.pk, s.filter)),
      );
      const matched = subs.filter((_, i) => rows[i] !== undefined).map((s) => s.id);
      if (matched.length === 0) return undefined;
      const payload = {
        ids: matched,
        data: {
          schema: "public",
          table: change.table,
          type: change.type,
          commit_timestamp: change.commit_timestamp,
          columns: table.columns.map((c) => ({ name: c.name, type: c.type })),
          record: rows.find((r) => r !== undefined),
          ...(change.type === "UPDATE" ? { old_record: change.pk } : {}),
          errors: null,
        },
      };
      return () => channel.socket.push(channel.topic, "postgres_changes", payload);
    });
    return (await Promise.all(perChannel)).filter((p) => p !== undefined);
  }

  /** The changed row as the subscriber may see it, or undefined when it may not. */
  private async readAsSubscriber(
    channel: Channel,
    table: Table,
    pk: Record<string, unknown>,
    filter: Filter | undefined,
  ): Promise<unknown> {
    const params = new Params();
    const keyFilters: Filter[] = Object.entries(pk).map(([column, value]) => ({
      kind: "condition",
      column,
      negate: false,
      op: "eq",
      value: String(value),
    }));
    const where = whereClause(table, "_t0", filter ? [...keyFilters, filter] : keyFilters, params);
    try {
      const result = await asCaller(
        this.pool,
        { role: channel.role, claims: channel.claims, readOnly: true },
        (client) =>
          client.query<{ row: unknown }>(
            `select row_to_json(_t0) as row from ${qualified(table)} as _t0${where}`,
            params.values,
          ),
      );
      return result.rows[0]?.row;
    } catch {
      return undefined;
    }
  }
}

class Connection {
  readonly channels = new Map<string, Channel>();
  /** Joins under way (their token and subscriptions still being checked). */
  joining = 0;
  /** Joins refused for being over the channel bound. */
  refusedJoins = 0;

  constructor(
    private readonly service: RealtimeService,
    private readonly ws: WebSocket,
    private readonly vsn: "1.0.0" | "2.0.0",
    readonly apiKey: string,
  ) {
    ws.on("message", (data, isBinary) => void this.receive(data, isBinary));
    ws.on("close", () => {
      for (const channel of this.channels.values()) service.remove(channel);
      this.channels.clear();
    });
    ws.on("error", () => ws.terminate());
  }

  push(topic: string, event: string, payload: unknown, ref: string | null = null): void {
    if (this.ws.readyState !== this.ws.OPEN) return;
    const joinRef = this.channels.get(topic)?.joinRef ?? null;
    this.ws.send(
      JSON.stringify(
        this.vsn === "2.0.0"
          ? [joinRef, ref, topic, event, payload]
          : { topic, event, payload, ref },
      ),
    );
  }

  reply(msg: Message, status: "ok" | "error", response: unknown): void {
    this.push(msg.topic, "phx_reply", { status, response }, msg.ref);
  }

  close(code: number, reason: string): void {
    this.ws.close(code, reason);
  }

  leave(topic: string): void {
    const channel = this.channels.get(topic);
    if (!channel) return;
    this.channels.delete(topic);
    this.service.remove(channel);
  }

  private async receive(data: RawData, isBinary: boolean): Promise<void> {
    let msg: Message | undefined;
    try {
      msg = isBinary ? decodeBinaryPush(toBuffer(data)) : this.decode(data.toString());
    } catch {
      msg = undefined;
    }
    // Frames that arrive after the server closed the socket are not answered.
    if (!msg || this.ws.readyState !== this.ws.OPEN) return;
    try {
      await this.dispatch(msg);
    } catch {
      this.push(msg.topic, "phx_error", {}, msg.ref);
    }
  }

  private decode(text: string): Message {
    const parsed = JSON.parse(text) as unknown;
    if (Array.isArray(parsed)) {
      const [join_ref, ref, topic, event, payload] = parsed as [
        string | null,
        string | null,
        string,
        string,
        Record<string, unknown>,
      ];
      return { join_ref, ref, topic, event, payload: payload ?? {} };
    }
    const m = parsed as Message;
    return { ...m, payload: m.payload ?? {} };
  }

  private async dispatch(msg: Message): Promise<void> {
    if (msg.topic === "phoenix" && msg.event === "heartbeat") return this.reply(msg, "ok", {});
    if (msg.event === "phx_join") return this.service.join(this, msg);
    const channel = this.channels.get(msg.topic);
    if (!channel) return this.reply(msg, "error", { reason: "unmatched topic" });
    switch (msg.event) {
      case "phx_leave":
        this.reply(msg, "ok", {});
        this.push(msg.topic, "phx_close", {}, channel.joinRef);
        this.leave(msg.topic);
        return;
      case "broadcast":
        return this.service.broadcast(channel, msg);
      case "access_token":
        return this.service.updateToken(channel, msg.payload.access_token);
      default:
        // Presence and other extensions are not offered; answer so the client does not wait.
        if (msg.ref) this.reply(msg, "ok", {});
    }
  }
}

function toBuffer(data: RawData): Buffer {
  return Array.isArray(data)
    ? Buffer.concat(data)
    : Buffer.isBuffer(data)
      ? data
      : Buffer.from(data);
}

/** vsn 2.0.0 binary "user broadcast push": a header of lengths, the texts, then the payload. */
function decodeBinaryPush(buf: Buffer): Message | undefined {
  const USER_BROADCAST_PUSH = 3;
  if (buf[0] !== USER_BROADCAST_PUSH || buf.length < 7) return undefined;
  const [joinRefLen, refLen, topicLen, eventLen, metaLen, encoding] = [
    buf[1]!,
    buf[2]!,
    buf[3]!,
    buf[4]!,
    buf[5]!,
    buf[6]!,
  ];
  let offset = 7;
  const take = (n: number) => {
    const s = buf.subarray(offset, offset + n).toString("utf8");
    offset += n;
    return s;
  };
  const joinRef = take(joinRefLen);
  const ref = take(refLen);
  const topic = take(topicLen);
  const event = take(eventLen);
  const meta = take(metaLen);
  const body = buf.subarray(offset);
  const userPayload: unknown =
    encoding === 1 ? JSON.parse(body.toString("utf8")) : body.toString("base64");
  return {
    topic,
    event: "broadcast",
    ref: ref || null,
    join_ref: joinRef || null,
    payload: {
      type: "broadcast",
      event,
      payload: userPayload,
      ...(meta ? (JSON.parse(meta) as object) : {}),
    },
  };
}
