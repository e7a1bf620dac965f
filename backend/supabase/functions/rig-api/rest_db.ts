// The rig API's database calls as RPCs to the project's REST endpoint with the service-role
// key: the same code on the hosted runtime and in the local backend.
import {
  type Admission,
  type CommandOutcome,
  DbRefusal,
  type RigApiDb,
  type Scope,
} from "./handler.ts";

const REQUEST_TIMEOUT_MS = 10_000;
/** Command ids per read, keeping the query string short. */
const IDS_PER_READ = 100;
/** A command nobody claims within this time after it was made is expired by the database. */
const CLAIM_WINDOW_MS = 10_000;

export class RestRigApiDb implements RigApiDb {
  constructor(
    private readonly baseUrl: string,
    private readonly serviceKey: string,
  ) {}

  async admit(hash: string): Promise<Admission | null> {
    const rows = await this.rpc<AdmitRow[]>("rig_api_admit", { p_hash: hash });
    return admission(rows[0]);
  }

  recordCommand(keyId: string, action: string, args: Record<string, unknown>): Promise<string> {
    return this.rpc<string>("rig_api_record_command", {
      p_key_id: keyId,
      p_action: action,
      p_args: args,
    });
  }

  async commandOutcomes(commandIds: string[]): Promise<Map<string, CommandOutcome>> {
    const found = new Map<string, CommandOutcome>();
    for (let i = 0; i < commandIds.length; i += IDS_PER_READ) {
      const ids = commandIds.slice(i, i + IDS_PER_READ);
      const rows = await this.request<(CommandOutcome & { id: string; created_at: string })[]>(
        `/rest/v1/remote_commands?select=id,status,result,error,created_at&id=in.(${ids.join(",")})`,
      );
      for (const row of rows) {
        const unclaimed =
          row.status === "pending" && Date.now() - Date.parse(row.created_at) > CLAIM_WINDOW_MS;
        // The database marks such a command expired when it is read through its function.
        const outcome = unclaimed ? await this.commandOutcome(row.id) : row;
        if (outcome)
          found.set(row.id, {
            status: outcome.status,
            result: outcome.result,
            error: outcome.error,
          });
      }
    }
    return found;
  }

  async countInvalidKey(address: string): Promise<{ allowed: boolean }> {
    const allowed = await this.rpc<boolean>("rig_api_count_invalid_key", { p_address: address });
    return { allowed: allowed === true };
  }

  private async commandOutcome(commandId: string): Promise<CommandOutcome | null> {
    const rows = await this.rpc<CommandOutcome[]>("rig_api_command_outcome", { p_id: commandId });
    return rows[0] ?? null;
  }

  private rpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
    return this.request<T>(`/rest/v1/rpc/${name}`, args);
  }

  private async request<T>(path: string, body?: Record<string, unknown>): Promise<T> {
    const response = await fetch(`${this.baseUrl.replace(/\/$/, "")}${path}`, {
      method: body === undefined ? "GET" : "POST",
      headers: {
        apikey: this.serviceKey,
        Authorization: `Bearer ${this.serviceKey}`,
        "Content-Type": "application/json",
      },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
    const text = await response.text();
    if (!response.ok) {
      const code = errorCode(text);
      if (code && response.status < 500) throw new DbRefusal(code, `${path}: ${text}`);
      throw new Error(`${path} failed with HTTP ${response.status}: ${text}`);
    }
    return (text === "" ? null : JSON.parse(text)) as T;
  }
}

/** The SQLSTATE of a REST error body, if it has one. */
function errorCode(text: string): string | undefined {
  try {
    const body = JSON.parse(text) as { code?: unknown };
    return typeof body.code === "string" ? body.code : undefined;
  } catch {
    return undefined;
  }
}

/** A row of rig_api_admit. */
export interface AdmitRow {
  key_id: string;
  user_id: string;
  name: string;
  scope: Scope;
  revoked: boolean;
  allowed: boolean;
  enabled: boolean;
  state: unknown;
  updated_at: string | null;
}

/** The admission a row of rig_api_admit gives; no row: the key does not exist. */
export function admission(row: AdmitRow | undefined): Admission | null {
  if (!row) return null;
  return {
    key: {
      keyId: row.key_id,
      userId: row.user_id,
      name: row.name,
      scope: row.scope,
      revoked: row.revoked === true,
    },
    allowed: row.allowed === true,
    published: {
      enabled: row.enabled === true,
      state: row.state ?? {},
      updatedAt: row.updated_at ?? null,
    },
  };
}
