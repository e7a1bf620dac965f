// /rest/v1: tables (select, insert, upsert, update, delete) and functions (/rpc/<name>),
// each request in one transaction as the caller (see db.ts).
import type { IncomingMessage, ServerResponse } from "node:http";
import type pg from "pg";
import type { Catalog, SqlFunction, Table } from "./catalog.ts";
import { asCaller, type CallerContext, RollbackWith } from "./db.ts";
import { BodyTooLarge, readJson, sendEmpty, sendJson } from "./http_util.ts";
import { fromPgError, isPgError, RestError } from "./rest_error.ts";
import { parseReadQuery, type ReadQuery } from "./rest_query.ts";
import {
  ident,
  orderClause,
  pagingClause,
  Params,
  qualified,
  requireColumn,
  rpcCall,
  selectList,
  whereClause,
} from "./rest_sql.ts";

const OBJECT_MEDIA_TYPE = "application/vnd.pgrst.object+json";

interface Prefer {
  representation: boolean;
  count: boolean;
  resolution?: "merge-duplicates" | "ignore-duplicates";
  missingDefault: boolean;
}

interface Outcome {
  status: number;
  body?: string;
  headers?: Record<string, string>;
}

interface ResultRow {
  body: string;
  n: number;
  inserted?: boolean;
}

export class RestService {
  constructor(
    private readonly pool: pg.Pool,
    private readonly catalog: Catalog,
  ) {}

  async handle(
    req: IncomingMessage,
    res: ServerResponse,
    path: string,
    url: URL,
    caller: CallerContext,
  ): Promise<void> {
    try {
      const outcome = await this.route(req, path, url, caller);
      const headers = {
        "Content-Type": "application/json; charset=utf-8",
        ...(outcome.headers ?? {}),
      };
      if (outcome.body === undefined || req.method === "HEAD")
        return sendEmpty(res, outcome.status, headers);
      res.writeHead(outcome.status, {
        ...headers,
        "Content-Length": Buffer.byteLength(outcome.body),
      });
      res.end(outcome.body);
    } catch (e) {
      if (e instanceof RollbackWith) return sendJson(res, e.status, e.body);
      const error =
        e instanceof RestError ? e : isPgError(e) ? fromPgError(e, caller.role) : undefined;
      if (!error) throw e;
      sendJson(res, error.status, error.body(), {
        "Proxy-Status": `PostgREST; error=${error.code}`,
      });
    }
  }

  private async route(
    req: IncomingMessage,
    path: string,
    url: URL,
    caller: CallerContext,
  ): Promise<Outcome> {
    const method = req.method ?? "GET";
    const single = (req.headers.accept ?? "").includes(OBJECT_MEDIA_TYPE);
    const prefer = parsePrefer(req.headers.prefer);
    const rpc = /^\/rpc\/([^/]+)$/.exec(path);
    if (rpc) {
      if (method !== "GET" && method !== "POST" && method !== "HEAD") throw notAllowed(method);
      const args = method === "POST" ? await jsonBody(req) : queryArgs(url);
      if (!isPlainObject(args))
        throw new RestError(400, "PGRST102", "Only JSON objects are accepted as RPC arguments");
      return this.callFunction(pathName(rpc[1]!), args, method, single, caller);
    }
    const tableMatch = /^\/([^/]+)$/.exec(path);
    if (!tableMatch) throw new RestError(404, "PGRST125", `Invalid path specified in request URL`);
    const table = await this.requireTable(pathName(tableMatch[1]!));
    switch (method) {
      case "GET":
      case "HEAD":
        return this.select(table, url, prefer, single, { ...caller, readOnly: true });
      case "POST":
        return this.insert(table, url, await jsonBody(req), prefer, single, caller);
      case "PATCH":
        return this.update(table, url, await jsonBody(req), prefer, single, caller);
      case "DELETE":
        return this.remove(table, url, prefer, single, caller);
      default:
        throw notAllowed(method);
    }
  }

  private async requireTable(name: string): Promise<Table> {
    const table = await this.catalog.table(name);
    if (!table)
      throw new RestError(
        404,
        "PGRST205",
        `Could not find the table 'public.${name}' in the schema cache`,
      );
    return table;
  }

  private async select(
    table: Table,
    url: URL,
    prefer: Prefer,
    single: boolean,
    caller: CallerContext,
  ): Promise<Outcome> {
    const query = parseReadQuery(url.searchParams);
    const params = new Params();
    const { list, innerJoins } = selectList(this.catalog, table, "_t0", query.select);
    let where = whereClause(table, "_t0", query.filters, params);
    if (innerJoins.length) where += (where ? " and " : " where ") + innerJoins.join(" and ");
    const from = `from ${qualified(table)} as _t0${where}`;
    const sql = `select coalesce(json_agg(_r), '[]'::json)::text as body, count(*)::int as n
                   from (select ${list} ${from}${orderClause(table, "_t0", query.order)}${pagingClause(query, params)}) _r`;
    const countParams = params.values.slice(
      0,
      params.values.length -
        (query.limit !== undefined ? 1 : 0) -
        (query.offset !== undefined ? 1 : 0),
    );
    const { row, total } = await asCaller(
      this.pool,
      caller,
      async (client) => {
        const result = await client.query<ResultRow>(sql, params.values);
        const total = prefer.count
          ? (await client.query<{ n: number }>(`select count(*)::int as n ${from}`, countParams))
              .rows[0]!.n
          : undefined;
        return { row: result.rows[0]!, total };
      },
      prefer.count,
    );
    const offset = query.offset ?? 0;
    const range =
      row.n > 0 ? `${offset}-${offset + row.n - 1}/${total ?? "*"}` : `*/${total ?? "*"}`;
    const partial = total !== undefined && row.n < total;
    return {
      ...shape(row, single),
      status: single ? 200 : partial ? 206 : 200,
      headers: { "Content-Range": range },
    };
  }

  private async insert(
    table: Table,
    url: URL,
    body: unknown,
    prefer: Prefer,
    single: boolean,
    caller: CallerContext,
  ): Promise<Outcome> {
    const rows = Array.isArray(body) ? body : [body];
    if (!rows.every(isPlainObject))
      throw new RestError(400, "PGRST102", "All object keys must match");
    if (rows.length === 0)
      return prefer.representation ? { status: 201, body: "[]" } : { status: 201 };
    const columns = insertColumns(table, rows as Record<string, unknown>[], url);
    const query = parseReadQuery(url.searchParams, new Set());
    const conflict = this.conflictTarget(table, url, prefer);
    const run = async (client: pg.PoolClient, batch: Record<string, unknown>[], cols: string[]) => {
      const params = new Params();
      const colList = cols.map(ident).join(", ");
      // Rows without keys take every default; the rows then need no parameter at all.
      let sql =
        cols.length === 0
          ? `insert into ${qualified(table)} as _t0 default values`
          : `insert into ${qualified(table)} as _t0 (${colList})
                 select ${colList} from json_populate_recordset(null::${qualified(table)}, ${params.add(JSON.stringify(batch))}::json)`;
      if (conflict) sql += conflictClause(conflict, cols, prefer);
      return this.write(client, table, sql, params, query, prefer);
    };
    return asCaller(
      this.pool,
      caller,
      async (client) => {
        let result: ResultRow;
        if (prefer.missingDefault && rows.length > 1) {
          // Each row with its own keys, so absent keys take the column defaults.
          const parts: ResultRow[] = [];
          for (const row of rows as Record<string, unknown>[])
            parts.push(await run(client, [row], Object.keys(row)));
          result = mergeResults(parts);
        } else {
          result = await run(client, rows as Record<string, unknown>[], columns);
        }
        const status = conflict && result.inserted === false ? 200 : 201;
        return writeOutcome(result, prefer, single, status);
      },
      single || (prefer.missingDefault && rows.length > 1),
    );
  }

  private conflictTarget(table: Table, url: URL, prefer: Prefer): string[] | undefined {
    if (!prefer.resolution) return undefined;
    const given = url.searchParams.get("on_conflict");
    const cols = given
      ? given.split(",").map((c) => c.trim().replace(/^"(.*)"$/, "$1"))
      : table.primaryKey;
    cols.forEach((c) => requireColumn(table, c));
    if (cols.length === 0)
      throw new RestError(400, "PGRST100", '"failed to parse query": on_conflict needs columns');
    return cols;
  }

  private async update(
    table: Table,
    url: URL,
    body: unknown,
    prefer: Prefer,
    single: boolean,
    caller: CallerContext,
  ): Promise<Outcome> {
    if (!isPlainObject(body))
      throw new RestError(400, "PGRST102", "Only JSON objects are accepted for updates");
    const query = parseReadQuery(url.searchParams);
    if (query.filters.length === 0)
      throw new RestError(400, "21000", "UPDATE requires a WHERE clause");
    const cols = Object.keys(body).map((c) => unknownColumnCheck(table, c));
    if (cols.length === 0)
      return {
        status: prefer.representation ? 200 : 204,
        body: prefer.representation ? "[]" : undefined,
      };
    const params = new Params();
    const sets = cols.map((c) => `${ident(c)} = _v.${ident(c)}`).join(", ");
    const source = `json_populate_record(null::${qualified(table)}, ${params.add(JSON.stringify(body))}::json) as _v`;
    const sql = `update ${qualified(table)} as _t0 set ${sets} from ${source}${whereClause(table, "_t0", query.filters, params)}`;
    return asCaller(
      this.pool,
      caller,
      async (client) => {
        const result = await this.write(client, table, sql, params, query, prefer);
        return writeOutcome(result, prefer, single, prefer.representation ? 200 : 204);
      },
      single,
    );
  }

  private async remove(
    table: Table,
    url: URL,
    prefer: Prefer,
    single: boolean,
    caller: CallerContext,
  ): Promise<Outcome> {
    const query = parseReadQuery(url.searchParams);
    if (query.filters.length === 0)
      throw new RestError(400, "21000", "DELETE requires a WHERE clause");
    const params = new Params();
    const sql = `delete from ${qualified(table)} as _t0${whereClause(table, "_t0", query.filters, params)}`;
    return asCaller(
      this.pool,
      caller,
      async (client) => {
        const result = await this.write(client, table, sql, params, query, prefer);
        return writeOutcome(result, prefer, single, prefer.representation ? 200 : 204);
      },
      single,
    );
  }

  /** Runs a write; rows are read back only when asked for, since reading them needs select rights. */
  private async write(
    client: pg.PoolClient,
    table: Table,
    sql: string,
    params: Params,
    query: ReadQuery,
    prefer: Prefer,
  ): Promise<ResultRow> {
    if (!prefer.representation) {
      const result = await client.query(sql, params.values);
      return { body: "", n: result.rowCount ?? 0 };
    }
    const { list } = selectList(this.catalog, table, "_t0", query.select);
    const full = `with _w as (${sql} returning _t0.*, (_t0.xmax = 0) as "__inserted")
      select (select coalesce(json_agg(_r), '[]'::json)::text from (select ${list} from _w as _t0${orderClause(table, "_t0", query.order)}) _r) as body,
             (select count(*)::int from _w) as n,
             (select coalesce(bool_or("__inserted"), false) from _w) as inserted`;
    return (await client.query<ResultRow>(full, params.values)).rows[0]!;
  }

  private async callFunction(
    name: string,
    args: Record<string, unknown>,
    method: string,
    single: boolean,
    caller: CallerContext,
  ): Promise<Outcome> {
    const fn = pickFunction(name, await this.catalog.functionsNamed(name), Object.keys(args));
    const params = new Params();
    const call = rpcCall(fn, args, params);
    const sql = fn.returnsSet
      ? `select coalesce(json_agg(_r), '[]'::json)::text as body, count(*)::int as n from ${call} as _r`
      : fn.returnsRow
        ? `select row_to_json(_r)::text as body, 1 as n from ${call} as _r`
        : `select to_json(${call})::text as body, 1 as n`;
    const readOnly = method !== "POST" || fn.readOnly;
    const row = await asCaller(
      this.pool,
      { ...caller, readOnly },
      async (client) => {
        const result = (await client.query<ResultRow>(sql, params.values)).rows[0] ?? {
          body: "null",
          n: 0,
        };
        if (single && fn.returnsSet && result.n !== 1) throw singleError(result.n);
        return result;
      },
      single && fn.returnsSet,
    );
    if (fn.returnsVoid) return { status: 204 };
    if (single && fn.returnsSet) return { status: 200, body: row.body.slice(1, -1).trim() };
    return { status: 200, body: row.body ?? "null" };
  }
}

function pickFunction(name: string, candidates: SqlFunction[], keys: string[]): SqlFunction {
  const fits = candidates.filter(
    (fn) =>
      keys.every((k) => fn.args.some((a) => a.name === k)) &&
      fn.args.every((a) => a.hasDefault || keys.includes(a.name)),
  );
  if (fits.length === 1) return fits[0]!;
  const sorted = [...keys].sort();
  const signature = sorted.length
    ? `public.${name}(${sorted.join(", ")})`
    : `public.${name} without parameters`;
  if (fits.length > 1)
    throw new RestError(
      300,
      "PGRST203",
      `Could not choose the best candidate function between: ${fits.map((f) => `public.${f.name}(${f.args.map((a) => `${a.name} => ${a.type}`).join(", ")})`).join(", ")}`,
      null,
      "Try renaming the parameters or the function itself in the database so function overloading can be resolved",
    );
  throw new RestError(
    404,
    "PGRST202",
    `Could not find the function ${signature} in the schema cache`,
    `Searched for the function public.${name} with parameters ${sorted.join(", ") || "(none)"} or with a single unnamed json/jsonb parameter, but no matches were found in the schema cache.`,
    null,
  );
}

function insertColumns(table: Table, rows: Record<string, unknown>[], url: URL): string[] {
  const given = url.searchParams.get("columns");
  const names = given
    ? given.split(",").map((c) => c.trim().replace(/^"(.*)"$/, "$1"))
    : [...new Set(rows.flatMap((r) => Object.keys(r)))];
  return names.map((c) => unknownColumnCheck(table, c));
}

function unknownColumnCheck(table: Table, name: string): string {
  if (!table.columns.some((c) => c.name === name))
    throw new RestError(
      400,
      "PGRST204",
      `Could not find the '${name}' column of '${table.name}' in the schema cache`,
    );
  return name;
}

function conflictClause(target: string[], cols: string[], prefer: Prefer): string {
  const targetSql = target.map(ident).join(", ");
  const updates = cols.filter((c) => !target.includes(c));
  if (prefer.resolution === "ignore-duplicates" || updates.length === 0)
    return ` on conflict (${targetSql}) do nothing`;
  return ` on conflict (${targetSql}) do update set ${updates.map((c) => `${ident(c)} = excluded.${ident(c)}`).join(", ")}`;
}

function mergeResults(parts: ResultRow[]): ResultRow {
  const items = parts.flatMap((p) => (p.body ? (JSON.parse(p.body) as unknown[]) : []));
  return {
    body: JSON.stringify(items),
    n: parts.reduce((sum, p) => sum + p.n, 0),
    inserted: parts.some((p) => p.inserted !== false),
  };
}

function writeOutcome(result: ResultRow, prefer: Prefer, single: boolean, status: number): Outcome {
  if (single && result.n !== 1) throw singleError(result.n); // rolls the write back
  if (!prefer.representation)
    return { status: status === 200 && !prefer.representation ? 204 : status };
  return { ...shape(result, single), status };
}

function shape(row: ResultRow, single: boolean): { body: string } {
  if (!single) return { body: row.body };
  if (row.n !== 1) throw singleError(row.n);
  return { body: row.body.slice(1, -1).trim() };
}

function singleError(n: number): RestError {
  return new RestError(
    406,
    "PGRST116",
    "Cannot coerce the result to a single JSON object",
    `The result contains ${n} rows`,
  );
}

function parsePrefer(header: string | string[] | undefined): Prefer {
  const items = (Array.isArray(header) ? header.join(",") : (header ?? ""))
    .split(",")
    .map((s) => s.trim());
  const resolution = items.find((i) => i.startsWith("resolution="))?.slice(11);
  return {
    representation: items.includes("return=representation"),
    count: items.some((i) => /^count=(exact|planned|estimated)$/.test(i)),
    resolution:
      resolution === "merge-duplicates" || resolution === "ignore-duplicates"
        ? resolution
        : undefined,
    missingDefault: items.includes("missing=default"),
  };
}

async function jsonBody(req: IncomingMessage): Promise<unknown> {
  try {
    return (await readJson(req)) ?? {};
  } catch (e) {
    if (e instanceof BodyTooLarge) throw e;
    throw new RestError(400, "PGRST102", "Empty or invalid json");
  }
}

/** A table or function name from the path; a malformed %-escape or a NUL is a bad request. */
function pathName(segment: string): string {
  let decoded: string;
  try {
    decoded = decodeURIComponent(segment);
  } catch {
    throw new RestError(400, "PGRST125", "Invalid path specified in request URL");
  }
  if (decoded.includes("\0"))
    throw new RestError(400, "PGRST125", "Invalid path specified in request URL");
  return decoded;
}

function queryArgs(url: URL): Record<string, unknown> {
  const args: Record<string, unknown> = {};
  for (const [k, v] of url.searchParams)
    if (!["select", "order", "limit", "offset", "apikey"].includes(k)) args[k] = v;
  return args;
}

function isPlainObject(v: unknown): v is Record<string, unknown> {
  return typeof v === "object" && v !== null && !Array.isArray(v);
}

function notAllowed(method: string): RestError {
  return new RestError(405, "PGRST117", `Unsupported HTTP method: ${method}`);
}
