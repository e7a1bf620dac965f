// The rig API's database calls as RPCs to the project's REST endpoint with the service-role
// key: the same code on the hosted runtime and in the local backend.
import type { CommandOutcome, PublishedState, RemoteKey, RigApiDb, Scope } from "./handler.ts";

const REQUEST_TIMEOUT_MS = 5000;

export class RestRigApiDb implements RigApiDb {
  constructor(
    private readonly baseUrl: string,
    private readonly serviceKey: string,
  ) {}

  async findKey(hash: string): Promise<RemoteKey | null> {
    const rows = await this.rpc<
      { key_id: string; user_id: string; name: string; scope: Scope; revoked: boolean }[]
    >("rig_api_key_by_hash", { p_hash: hash });
    const row = rows[0];
    return row
      ? {
          keyId: row.key_id,
          userId: row.user_id,
          name: row.name,
          scope: row.scope,
          revoked: row.revoked,
        }
      : null;
  }

  async countCall(userId: string): Promise<{ allowed: boolean; calls: number }> {
    const rows = await this.rpc<{ allowed: boolean; calls: number }[]>("remote_count_call", {
      p_user: userId,
    });
    return rows[0] ?? { allowed: false, calls: 0 };
  }

  async readState(keyId: string): Promise<PublishedState> {
    const rows = await this.rpc<{ enabled: boolean; state: unknown; updated_at: string | null }[]>(
      "rig_api_read_state",
      {
        p_key_id: keyId,
      },
    );
    const row = rows[0];
    return {
      enabled: row?.enabled === true,
      state: row?.state ?? {},
      updatedAt: row?.updated_at ?? null,
    };
  }

  recordCommand(keyId: string, action: string, args: Record<string, unknown>): Promise<string> {
    return this.rpc<string>("rig_api_record_command", {
      p_key_id: keyId,
      p_action: action,
      p_args: args,
    });
  }

  async commandOutcome(commandId: string): Promise<CommandOutcome | null> {
    const rows = await this.rpc<CommandOutcome[]>("rig_api_command_outcome", { p_id: commandId });
    return rows[0] ?? null;
  }

  private async rpc<T>(name: string, args: Record<string, unknown>): Promise<T> {
    const response = await fetch(`${this.baseUrl.replace(/\/$/, "")}/rest/v1/rpc/${name}`, {
      method: "POST",
      headers: {
        apikey: this.serviceKey,
        Authorization: `Bearer ${this.serviceKey}`,
        "Content-Type": "application/json",
      },
      body: JSON.stringify(args),
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`${name} failed with HTTP ${response.status}: ${text}`);
    return (text === "" ? null : JSON.parse(text)) as T;
  }
}
