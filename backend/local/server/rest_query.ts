// Parses the REST query string (select list, filters, logic trees, order, paging) into
// plain values. No SQL here; names are checked against the catalog when SQL is built.
import { RestError } from "./rest_error.ts";

export type SelectItem =
  | { kind: "star" }
  | { kind: "column"; name: string; alias?: string }
  | {
      kind: "embed";
      relation: string;
      alias?: string;
      hint?: string;
      inner: boolean;
      items: SelectItem[];
    };

export const OPERATORS = [
  "eq",
  "neq",
  "gt",
  "gte",
  "lt",
  "lte",
  "like",
  "ilike",
  "is",
  "in",
  "cs",
  "cd",
] as const;
export type Operator = (typeof OPERATORS)[number];

export type Filter =
  | { kind: "condition"; column: string; negate: boolean; op: Operator; value: string | string[] }
  | { kind: "logic"; op: "and" | "or"; negate: boolean; items: Filter[] };

export interface Order {
  column: string;
  desc: boolean;
  nulls?: "first" | "last";
}

export interface ReadQuery {
  select: SelectItem[];
  filters: Filter[];
  order: Order[];
  limit?: number;
  offset?: number;
}

/** Query-string keys that are not filters. */
const RESERVED = new Set([
  "select",
  "order",
  "limit",
  "offset",
  "on_conflict",
  "columns",
  "apikey",
]);

/** How deep and/or lists and embeddings may nest; deeper ones are refused, not recursed into. */
export const MAX_NESTING = 10;

export function parseReadQuery(
  params: URLSearchParams,
  skip: ReadonlySet<string> = new Set(),
): ReadQuery {
  const query: ReadQuery = {
    select: parseSelect(params.get("select") ?? "*"),
    filters: [],
    order: [],
  };
  for (const [key, value] of params) {
    if (RESERVED.has(key) || skip.has(key)) continue;
    query.filters.push(parseFilterParam(key, value));
  }
  const order = params.get("order");
  if (order) query.order = splitTopLevel(order).map(parseOrder);
  query.limit = parseCount(params.get("limit"), "limit");
  query.offset = parseCount(params.get("offset"), "offset");
  return query;
}

export function parseSelect(text: string, depth = 0): SelectItem[] {
  if (depth > MAX_NESTING) throw syntax(`select nests deeper than ${MAX_NESTING} levels`);
  const items = splitTopLevel(text.replace(/\s+(?=(?:[^"]*"[^"]*")*[^"]*$)/g, ""));
  return items.filter((s) => s !== "").map((item) => parseSelectItem(item, depth));
}

function parseSelectItem(text: string, depth: number): SelectItem {
  if (text === "*") return { kind: "star" };
  const aliasMatch = /^([^:()"]+):(?!:)(.+)$/.exec(text);
  const alias = aliasMatch ? name(aliasMatch[1]!) : undefined;
  const rest = aliasMatch ? aliasMatch[2]! : text;
  const embed = /^([^!()]+)((?:![^!()]+)*)\((.*)\)$/.exec(rest);
  if (embed) {
    const marks = embed[2]!.split("!").filter(Boolean);
    const inner = marks.includes("inner");
    const hint = marks.find((m) => m !== "inner" && m !== "left");
    return {
      kind: "embed",
      relation: name(embed[1]!),
      alias,
      hint,
      inner,
      items: parseSelect(embed[3]!, depth + 1),
    };
  }
  if (/[()!]|::|->/.test(rest)) throw syntax(`unsupported select item "${text}"`);
  return { kind: "column", name: name(rest), alias };
}

function parseFilterParam(key: string, value: string): Filter {
  const logic = /^(not\.)?(and|or)$/.exec(key);
  if (logic) return parseLogic(logic[2] as "and" | "or", Boolean(logic[1]), value, 0);
  if (key.includes(".")) throw syntax(`filters on embedded resources are not supported: "${key}"`);
  return parseCondition(name(key), value);
}

function parseLogic(op: "and" | "or", negate: boolean, value: string, depth: number): Filter {
  if (depth >= MAX_NESTING) throw syntax(`"${op}" nests deeper than ${MAX_NESTING} levels`);
  const m = /^\((.*)\)$/s.exec(value);
  if (!m) throw syntax(`"${op}" needs a list in parentheses`);
  const items = splitTopLevel(m[1]!).map((part) => {
    const nested = /^(not\.)?(and|or)(\(.*\))$/s.exec(part);
    if (nested)
      return parseLogic(nested[2] as "and" | "or", Boolean(nested[1]), nested[3]!, depth + 1);
    const dot = part.indexOf(".");
    if (dot <= 0) throw syntax(`bad condition "${part}"`);
    return parseCondition(name(part.slice(0, dot)), part.slice(dot + 1));
  });
  return { kind: "logic", op, negate, items };
}

function parseCondition(column: string, text: string): Filter {
  let rest = text;
  let negate = false;
  if (rest.startsWith("not.")) {
    negate = true;
    rest = rest.slice(4);
  }
  const dot = rest.indexOf(".");
  const op = (dot < 0 ? rest : rest.slice(0, dot)) as Operator;
  if (!OPERATORS.includes(op)) throw syntax(`unknown operator in "${column}=${text}"`);
  const raw = dot < 0 ? "" : rest.slice(dot + 1);
  if (op === "in") {
    const m = /^\((.*)\)$/.exec(raw);
    if (!m) throw syntax(`"in" needs a list in parentheses: "${raw}"`);
    return {
      kind: "condition",
      column,
      negate,
      op,
      value: m[1] === "" ? [] : splitTopLevel(m[1]!).map(unquote),
    };
  }
  if (op === "is" && !["null", "true", "false", "unknown"].includes(raw.toLowerCase()))
    throw syntax(`"is" takes null, true, false or unknown, not "${raw}"`);
  return { kind: "condition", column, negate, op, value: raw };
}

function parseOrder(text: string): Order {
  const parts = text.split(".");
  const order: Order = { column: name(parts[0]!), desc: false };
  for (const p of parts.slice(1)) {
    if (p === "desc") order.desc = true;
    else if (p === "asc") order.desc = false;
    else if (p === "nullsfirst") order.nulls = "first";
    else if (p === "nullslast") order.nulls = "last";
    else throw syntax(`bad order "${text}"`);
  }
  return order;
}

function parseCount(text: string | null, name: string): number | undefined {
  if (text === null) return undefined;
  if (!/^\d+$/.test(text)) throw syntax(`${name} must be a whole number`);
  return Number(text);
}

/** Splits at commas outside parentheses and double quotes. */
export function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let quoted = false;
  let current = "";
  for (let i = 0; i < text.length; i++) {
    const ch = text[i]!;
    if (ch === "\\" && quoted && i + 1 < text.length) {
      current += ch + text[++i];
      continue;
    }
    if (ch === '"') quoted = !quoted;
    else if (!quoted && ch === "(") depth++;
    else if (!quoted && ch === ")") depth--;
    if (ch === "," && depth === 0 && !quoted) {
      parts.push(current);
      current = "";
    } else current += ch;
  }
  parts.push(current);
  return parts;
}

function unquote(text: string): string {
  const m = /^"(.*)"$/s.exec(text);
  return m ? m[1]!.replace(/\\(.)/g, "$1") : text;
}

/** A column, alias or relation name; control characters (NUL among them) are refused. */
function name(text: string): string {
  const plain = unquote(text);
  if (/[\u0000-\u001f]/.test(plain))
    throw syntax(`control character in name "${encodeURI(plain)}"`);
  return plain;
}

function syntax(message: string): RestError {
  return new RestError(400, "PGRST100", `"failed to parse query": ${message}`);
}
