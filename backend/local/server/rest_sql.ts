// Builds parameterised SQL from a parsed REST query. Every table, column and function name
// is looked up in the catalog first and then quoted; every value is a bind parameter.
import pg from "pg";
import type { Catalog, SqlFunction, Table } from "./catalog.ts";
import { RestError } from "./rest_error.ts";
import type { Filter, Order, ReadQuery, SelectItem } from "./rest_query.ts";

export const ident = (name: string): string => pg.escapeIdentifier(name);
export const qualified = (table: Table): string => `public.${ident(table.name)}`;

export class Params {
  readonly values: unknown[] = [];
  add(value: unknown): string {
    this.values.push(value);
    return `$${this.values.length}`;
  }
}

export function requireColumn(table: Table, name: string): string {
  if (!table.columns.some((c) => c.name === name))
    throw new RestError(400, "42703", `column ${table.name}.${name} does not exist`);
  return ident(name);
}

/** The WHERE clause (with the keyword) for the filters, or "". */
export function whereClause(
  table: Table,
  alias: string,
  filters: Filter[],
  params: Params,
): string {
  if (filters.length === 0) return "";
  return " where " + filters.map((f) => filterSql(table, alias, f, params)).join(" and ");
}

function filterSql(table: Table, alias: string, f: Filter, params: Params): string {
  let sql: string;
  if (f.kind === "logic") {
    const parts = f.items.map((i) => filterSql(table, alias, i, params));
    sql = parts.length ? `(${parts.join(` ${f.op} `)})` : f.op === "and" ? "true" : "false";
  } else {
    const col = `${alias}.${requireColumn(table, f.column)}`;
    const value = f.value;
    switch (f.op) {
      case "eq":
        sql = `${col} = ${params.add(value)}`;
        break;
      case "neq":
        sql = `${col} <> ${params.add(value)}`;
        break;
      case "gt":
        sql = `${col} > ${params.add(value)}`;
        break;
      case "gte":
        sql = `${col} >= ${params.add(value)}`;
        break;
      case "lt":
        sql = `${col} < ${params.add(value)}`;
        break;
      case "lte":
        sql = `${col} <= ${params.add(value)}`;
        break;
      case "like":
        sql = `${col}::text like ${params.add(String(value).replaceAll("*", "%"))}`;
        break;
      case "ilike":
        sql = `${col}::text ilike ${params.add(String(value).replaceAll("*", "%"))}`;
        break;
      case "is":
        sql = `${col} is ${String(value).toLowerCase()}`;
        break; // one of four checked words
      case "in":
        sql = `${col} = any(${params.add(value)})`;
        break;
      case "cs":
        sql = `${col} @> ${params.add(value)}`;
        break;
      case "cd":
        sql = `${col} <@ ${params.add(value)}`;
        break;
    }
  }
  return f.negate ? `not (${sql})` : sql;
}

export function orderClause(table: Table, alias: string, order: Order[]): string {
  if (order.length === 0) return "";
  const parts = order.map((o) => {
    let part = `${alias}.${requireColumn(table, o.column)} ${o.desc ? "desc" : "asc"}`;
    if (o.nulls) part += ` nulls ${o.nulls}`;
    return part;
  });
  return " order by " + parts.join(", ");
}

export function pagingClause(query: ReadQuery, params: Params): string {
  let sql = "";
  if (query.limit !== undefined) sql += ` limit ${params.add(query.limit)}`;
  if (query.offset !== undefined) sql += ` offset ${params.add(query.offset)}`;
  return sql;
}

/** The select list over `alias`, with one level of embedded relations as JSON. */
export function selectList(
  catalog: Catalog,
  table: Table,
  alias: string,
  items: SelectItem[],
  depth = 0,
): { list: string; innerJoins: string[] } {
  const parts: string[] = [];
  const innerJoins: string[] = [];
  for (const item of items) {
    if (item.kind === "star") {
      for (const c of table.columns) parts.push(`${alias}.${ident(c.name)}`);
    } else if (item.kind === "column") {
      parts.push(
        `${alias}.${requireColumn(table, item.name)} as ${ident(item.alias ?? item.name)}`,
      );
    } else {
      const embed = embedSql(catalog, table, alias, item, depth);
      parts.push(`${embed.expr} as ${ident(item.alias ?? item.relation)}`);
      if (item.inner) innerJoins.push(embed.exists);
    }
  }
  if (parts.length === 0)
    throw new RestError(400, "PGRST100", '"failed to parse query": empty select list');
  return { list: parts.join(", "), innerJoins };
}

function embedSql(
  catalog: Catalog,
  parent: Table,
  parentAlias: string,
  item: Extract<SelectItem, { kind: "embed" }>,
  depth: number,
): { expr: string; exists: string } {
  if (depth > 0)
    throw new RestError(
      400,
      "PGRST100",
      '"failed to parse query": only one level of embedding is supported',
    );
  const child = catalog.tables.get(item.relation);
  const relationError = () =>
    new RestError(
      400,
      "PGRST200",
      `Could not find a relationship between '${parent.name}' and '${item.relation}' in the schema cache`,
      `Searched for a foreign key relationship between '${parent.name}' and '${item.relation}' in the schema 'public', but no matches were found.`,
    );
  if (!child) throw relationError();
  const matchesHint = (fk: { name: string; columns: string[] }) =>
    !item.hint || fk.name === item.hint || (fk.columns.length === 1 && fk.columns[0] === item.hint);
  const toParent = catalog.foreignKeys.filter(
    (fk) => fk.table === parent.name && fk.refTable === child.name && matchesHint(fk),
  );
  const toChild = catalog.foreignKeys.filter(
    (fk) => fk.table === child.name && fk.refTable === parent.name && matchesHint(fk),
  );
  const found = [
    ...toParent.map((fk) => ({ fk, manyToOne: true })),
    ...toChild.map((fk) => ({ fk, manyToOne: false })),
  ];
  if (found.length === 0) throw relationError();
  if (found.length > 1)
    throw new RestError(
      300,
      "PGRST201",
      `Could not embed because more than one relationship was found for '${parent.name}' and '${item.relation}'`,
      null,
      "Try changing the embedded resource name to include a foreign key name with '!'",
    );
  const { fk, manyToOne } = found[0]!;
  const a = `_e${depth + 1}`;
  const join = fk.columns
    .map((c, i) =>
      manyToOne
        ? `${a}.${ident(fk.refColumns[i]!)} = ${parentAlias}.${ident(c)}`
        : `${a}.${ident(c)} = ${parentAlias}.${ident(fk.refColumns[i]!)}`,
    )
    .join(" and ");
  const single =
    manyToOne ||
    child.uniqueKeys.some(
      (k) => k.length === fk.columns.length && k.every((c) => fk.columns.includes(c)),
    );
  const { list } = selectList(catalog, child, a, item.items, depth + 1);
  const from = `from ${qualified(child)} as ${a} where ${join}`;
  const expr = single
    ? `(select row_to_json(_j) from (select ${list} ${from} limit 1) _j)`
    : `coalesce((select json_agg(_j) from (select ${list} ${from}) _j), '[]'::json)`;
  return { expr, exists: `exists (select 1 ${from})` };
}

/** Named arguments cast to the declared types; values as bind parameters. */
export function rpcCall(fn: SqlFunction, args: Record<string, unknown>, params: Params): string {
  const parts = Object.entries(args).map(([name, value]) => {
    const arg = fn.args.find((a) => a.name === name)!;
    return `${ident(name)} := ${params.add(toParam(value, arg.type))}::${arg.type}`;
  });
  return `public.${ident(fn.name)}(${parts.join(", ")})`;
}

function toParam(value: unknown, type: string): unknown {
  if (value === null || value === undefined) return null;
  if (type === "json" || type === "jsonb") return JSON.stringify(value);
  if (Array.isArray(value) && type.endsWith("[]"))
    return value.map((v) => (typeof v === "object" && v !== null ? JSON.stringify(v) : v));
  if (typeof value === "object") return JSON.stringify(value);
  return String(value);
}
