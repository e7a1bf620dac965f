// Entry of the hosted edge function. Deployed with verify_jwt = false: callers send their
// remote key, not a project token, and the handler checks that key itself.
import { createClient } from "@supabase/supabase-js";
import { createRigApi } from "./handler.ts";
import { RealtimeOutcomeFeed } from "./realtime_feed.ts";
import { RestRigApiDb } from "./rest_db.ts";

/** The service-role key: the legacy variable, or the default of the newer secret keys. */
function serviceKey(): string {
  const legacy = Deno.env.get("SUPABASE_SERVICE_ROLE_KEY");
  if (legacy) return legacy;
  const secrets = JSON.parse(Deno.env.get("SUPABASE_SECRET_KEYS") ?? "{}") as Record<
    string,
    string
  >;
  return secrets.default ?? Object.values(secrets)[0] ?? "";
}

const url = Deno.env.get("SUPABASE_URL") ?? "";
const key = serviceKey();
const db = new RestRigApiDb(url, key);
// Outcomes arrive over realtime; while it is down the handler reads them every 250 ms.
const outcomes = new RealtimeOutcomeFeed(
  createClient(url, key, { auth: { persistSession: false, autoRefreshToken: false } }),
);
const clock = {
  now: () => new Date(),
  sleep: (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms)),
};

Deno.serve(createRigApi({ db, clock, outcomes }));
