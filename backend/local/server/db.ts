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

export async function asCaller<T>(
  pool: pg.Pool,
  ctx: CallerContext,
  work: (client: pg.PoolClient) => Promise<T>,
): Promise<T> {
  const client = await pool.connect();
  let broken = false;
  try {
    await client.query(ctx.readOnly ? "begin isolation level read committed read only" : "begin");
    await client.query(
      `select set_config('role', $1, true),
              set_config('request.jwt.claims', $2, true),
              set_config('request.jwt.claim.sub', $3, true),
              set_config('request.jwt.claim.role', $1, true),
              set_config('request.method', $4, true),
              set_config('request.path', $5, true),
              set_config('search_path', 'public, extensions', true)`,
      [
        ctx.role,
        JSON.stringify(ctx.claims),
        String(ctx.claims.sub ?? ""),
        ctx.method ?? "",
        ctx.path ?? "",
      ],
    );
    const result = await work(client);
    await client.query("commit");
    return result;
  } catch (e) {
    try {
      await client.query("rollback");
    } catch {
      broken = true;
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
