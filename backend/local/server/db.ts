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
    await client.query(
      `select set_config('role', $1, $7),
              set_config('request.jwt.claims', $2, $7),
              set_config('request.jwt.claim.sub', $3, $7),
              set_config('request.jwt.claim.role', $1, $7),
              set_config('request.method', $4, $7),
              set_config('request.path', $5, $7),
              set_config('default_transaction_read_only', $6, $7),
              set_config('search_path', 'public, extensions', $7)`,
      [
        ctx.role,
        JSON.stringify(ctx.claims),
        String(ctx.claims.sub ?? ""),
        ctx.method ?? "",
        ctx.path ?? "",
        ctx.readOnly ? "on" : "off",
        atomic,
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
