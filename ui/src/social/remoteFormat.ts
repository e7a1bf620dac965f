// Texts and limits of the remote control pane that do not depend on React.

export const KEY_LIMIT = 10;
export const KEY_NAME_MAX = 40;
const WARNING_SHARE = 0.8;

const grouping = new Intl.NumberFormat("en-US", { maximumFractionDigits: 0 });

// A call count with digit grouping ("1,234").
export function formatCount(n: number): string {
  return grouping.format(n);
}

export type UsageLevel = "normal" | "warning" | "critical";

// Today's cloud calls against the daily limit: a warning from 80 % of it, critical at it.
export function usageLevel(calls: number | null, limit: number): UsageLevel {
  if (calls === null) return "normal";
  if (calls >= limit) return "critical";
  if (calls >= limit * WARNING_SHARE) return "warning";
  return "normal";
}

export function cloudUsageText(calls: number | null, limit: number): string {
  return (calls === null ? "—" : formatCount(calls)) + " / " + formatCount(limit);
}

export function localUsageText(calls: number): string {
  return formatCount(calls) + " / ∞";
}

// The name field keeps at most 40 characters; longer input is cut.
export function cutKeyName(text: string): string {
  return Array.from(text).slice(0, KEY_NAME_MAX).join("");
}

export function canMakeKey(p: {
  ack: boolean;
  busy: boolean;
  name: string;
  keys: number;
}): boolean {
  return p.ack && !p.busy && p.name.trim() !== "" && p.keys < KEY_LIMIT;
}

// The example command line under "Using it".
export function curlExample(apiBase: string): string {
  return [
    `curl -X POST ${apiBase}/v1/command \\`,
    `  -H "Authorization: Bearer trv_..." \\`,
    `  -H "Content-Type: application/json" \\`,
    `  -d '{"action":"set_temperature","args":{"temp":420}}'`,
  ].join("\n");
}

// The second line of a command row: its age, and why it was refused when it was.
export function activityDetail(a: { age: string; status: string; error: string | null }): string {
  const refused = a.status === "failed" && a.error ? "refused: " + a.error : "";
  if (!refused) return a.age;
  return a.age ? a.age + " · " + refused : refused;
}
