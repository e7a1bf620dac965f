// The rig API's database calls straight over a pool of the service role's own connections: the
// local backend's function calls the same SQL functions as the hosted one's REST calls do, one
// round trip each, without HTTP requests to its own server.
import pg from "pg";
import {
  type Admission,
  type CommandOutcome,
  DbRefusal,
  type RigApiDb,
} from "../../supabase/functions/rig-api/handler.ts";
import { type AdmitRow, admission } from "../../supabase/functions/rig-api/rest_db.ts";

/** How long a call may wait for a free connection before the request is answered busy. */
const CONNECT_TIMEOUT_MS = 10_000;
/** The longest any one call may run: each is a few short statements. */
const STATEMENT_TIMEOUT_MS = 8_000;

/** A pool whose connections log in as `login`'s user and act as the service role. */
export function serviceRolePool(login: pg.ClientConfig, max: number): pg.Pool {
  return new pg.Pool({
    ...login,
    max,
    options: `-c role=service_role -c statement_timeout=${STATEMENT_TIMEOUT_MS}`,
    connectionTimeoutMillis: CONNECT_TIMEOUT_MS,
  });
}

export class PgRigApiDb implements RigApiDb {
  constructor(private readonly pool: pg.Pool) {}

  async admit(hash: string): Promise<Admission | null> {
    const { rows } = await this.query<AdmitRow>(
      `select a.key_id, a.user_id, a.name, a.scope, a.revoked, a.allowed, a.enabled, a.state,
              to_json(a.updated_at) #>> '{}' as updated_at
         from public.rig_api_admit($1) a`,
      [hash],
    );
    return admission(rows[0]);
  }

  async recordCommand(
    keyId: string,
    action: string,
    args: Record<string, unknown>,
  ): Promise<string> {
    const { rows } = await this.query<{ id: string }>(
      "select public.rig_api_record_command($1, $2, $3) as id",
      [keyId, action, JSON.stringify(args)],
    );
    return rows[0]!.id;
  }

  async commandOutcomes(commandIds: string[]): Promise<Map<string, CommandOutcome>> {
    // A command nobody claimed within its window is read through the function that expires it.
    const { rows } = await this.query<CommandOutcome & { id: string }>(
      `select c.id, coalesce(o.status, c.status) as status,
              case when o.status is null then c.result else o.result end as result,
              case when o.status is null then c.error else o.error end as error
         from public.remote_commands c
         left join lateral (
           select f.status, f.result, f.error from public.rig_api_command_outcome(c.id) f
            where c.status = 'pending' and c.created_at <= now() - interval '10 seconds'
         ) o on true
        where c.id = any ($1::uuid[])`,
      [commandIds],
    );
    return new Map(
      rows.map((r) => [r.id, { status: r.status, result: r.result, error: r.error }] as const),
    );
  }

  async countInvalidKey(address: string): Promise<{ allowed: boolean }> {
    const { rows } = await this.query<{ allowed: boolean }>(
      "select public.rig_api_count_invalid_key($1) as allowed",
      [address],
    );
    return { allowed: rows[0]?.allowed === true };
  }

  /** Refusals with a SQLSTATE of the caller's class become DbRefusal, as over REST. */
  private async query<R extends pg.QueryResultRow>(
    sql: string,
    params: unknown[],
  ): Promise<pg.QueryResult<R>> {
    try {
      return await this.pool.query<R>(sql, params);
    } catch (e) {
      const code = (e as { code?: unknown }).code;
      if (typeof code === "string" && /^(22|23|42|P0)/.test(code))
        throw new DbRefusal(code, (e as Error).message);
      if (e instanceof Error && /timeout exceeded when trying to connect/.test(e.message)) {
        // No free connection in time: the handler answers busy.
        const busy = new Error(e.message);
        busy.name = "TimeoutError";
        throw busy;
      }
      throw e;
    }
  }
}
