// Runs one request in one transaction as the caller: the role of its token and its claims,
// the way the hosted REST layer does, so row-level security is the database's own.
import pg from "pg";
import type { Claims } from "./secrets.ts";

export const API_ROLES = ["anon", "authenticated", "service_role"] as const;
export type ApiRole = (typeof API_ROLES)[number];

export function isApiRole(role: unknown): role is ApiRole {
  return typeof role === "string" && (API_ROLES as readonly string[]).includes(role);
}

export interface CallerContext {
  role: ApiRole;
  claims: Claims;
  readOnly: boolean;
  method?: string;
  path?: string;
}

/**
 * The settings each API role has in the database (`alter role ... set`), applied to every
 * request as that role, as the hosted REST layer does: switching the role with set_config
 * loads none of them. Names another role sets go back to the connection's own value.
 */
let roleSettings = new Map<string, Map<string, string>>();
let settingNames: string[] = [];
let connectionValues = new Map<string, string>();

export async function loadRoleSettings(admin: pg.Pool): Promise<void> {
  const { rows } = await admin.query<{ role: string; name: string; value: string }>(
    `select r.rolname as role, split_part(c, '=', 1) as name, substr(c, strpos(c, '=') + 1) as value
       from pg_db_role_setting s
       join pg_roles r on r.oid = s.setrole
       cross join unnest(s.setconfig) c
      where s.setdatabase in (0, (select oid from pg_database where datname = current_database()))
        and r.rolname = any ($1)
      order by s.setdatabase`,
    [API_ROLES],
  );
  roleSettings = new Map();
  for (const r of rows) {
    const forRole = roleSettings.get(r.role) ?? new Map<string, string>();
    forRole.set(r.name, r.value);
    roleSettings.set(r.role, forRole);
  }
  settingNames = [...new Set(rows.map((r) => r.name))].filter((n) => n !== "search_path");
  const resets = await admin.query<{ name: string; reset_val: string }>(
    `select name, reset_val from pg_settings where name = any ($1)`,
    [settingNames],
  );
  connectionValues = new Map(resets.rows.map((r) => [r.name, r.reset_val]));
}

/** The role's own settings for the set_config call, each as [name, value]. */
function settingsOf(role: ApiRole): [string, string][] {
  const own = roleSettings.get(role);
  return settingNames.map((n) => [n, own?.get(n) ?? connectionValues.get(n) ?? ""]);
}

/**
 * Runs `work` as the caller. A single statement runs on its own (autocommit), so the locks it
 * takes are let go the moment it ends; `atomic` wraps several statements, or a result check
 * that may undo the work, in one transaction. The caller's settings are set before every use of
 * a connection, never left to a previous request.
 */
export async function asCaller<T>(
  pool: pg.Pool,
  ctx: CallerContext,
  work: (client: pg.PoolClient) => Promise<T>,
  atomic = false,
): Promise<T> {
  if (!isApiRole(ctx.role)) throw new Error(`not an API role: ${String(ctx.role)}`);
  const client = await pool.connect();
  let broken = false;
  try {
    if (atomic) await client.query(ctx.readOnly ? "begin read only" : "begin read write");
    const own = settingsOf(ctx.role);
    const ownSql = own.map((_, i) => `, set_config($${8 + 2 * i}, $${9 + 2 * i}, $7)`).join("");
    await client.query(
      `select set_config('role', $1, $7),
              set_config('request.jwt.claims', $2, $7),
              set_config('request.jwt.claim.sub', $3, $7),
              set_config('request.jwt.claim.role', $1, $7),
              set_config('request.method', $4, $7),
              set_config('request.path', $5, $7),
              set_config('default_transaction_read_only', $6, $7),
              set_config('search_path', 'public, extensions', $7)${ownSql}`,
      [
        ctx.role,
        JSON.stringify(ctx.claims),
        String(ctx.claims.sub ?? ""),
        ctx.method ?? "",
        ctx.path ?? "",
        ctx.readOnly ? "on" : "off",
        atomic,
        ...own.flat(),
      ],
    );
    const result = await work(client);
    if (atomic) await client.query("commit");
    return result;
  } catch (e) {
    if (atomic) {
      try {
        await client.query("rollback");
      } catch {
        broken = true;
      }
    }
    throw e;
  } finally {
    client.release(broken);
  }
}

/** Thrown by work inside asCaller to roll back and answer with a ready error. */
export class RollbackWith extends Error {
  constructor(
    readonly status: number,
    readonly body: unknown,
  ) {
    super("rollback");
  }
}
