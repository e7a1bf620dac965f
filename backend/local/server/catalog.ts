// What the REST layer may name: the tables, columns, foreign keys and functions of schema
// public, read from the database's catalog. Every identifier taken from a URL is checked
// against this before it reaches SQL.
import type pg from "pg";

export interface Column {
  name: string;
  type: string; // pg_type.typname, as realtime reports it
}

export interface ForeignKey {
  name: string;
  table: string;
  columns: string[];
  refTable: string;
  refColumns: string[];
}

export interface Table {
  name: string;
  columns: Column[];
  primaryKey: string[];
  uniqueKeys: string[][];
}

export interface FunctionArg {
  name: string;
  type: string; // format_type, used to cast the argument
  hasDefault: boolean;
}

export interface SqlFunction {
  name: string;
  args: FunctionArg[];
  returnsSet: boolean;
  returnsVoid: boolean;
  returnsRow: boolean;
  readOnly: boolean;
}

const RELOAD_AT_MOST_EVERY_MS = 500;

export class Catalog {
  tables = new Map<string, Table>();
  foreignKeys: ForeignKey[] = [];
  functions = new Map<string, SqlFunction[]>();
  private loadedAt = 0;

  constructor(private readonly pool: pg.Pool) {}

  async table(name: string): Promise<Table | undefined> {
    if (!this.tables.has(name)) await this.reloadIfStale();
    return this.tables.get(name);
  }

  async functionsNamed(name: string): Promise<SqlFunction[]> {
    if (!this.functions.has(name)) await this.reloadIfStale();
    return this.functions.get(name) ?? [];
  }

  private async reloadIfStale(): Promise<void> {
    if (Date.now() - this.loadedAt > RELOAD_AT_MOST_EVERY_MS) await this.load();
  }

  async load(): Promise<void> {
    const [columns, keys, fks, fns] = await Promise.all([
      this.pool.query<{ table: string; name: string; type: string }>(
        `select c.relname as table, a.attname as name, t.typname as type
           from pg_class c join pg_namespace n on n.oid = c.relnamespace
           join pg_attribute a on a.attrelid = c.oid and a.attnum > 0 and not a.attisdropped
           join pg_type t on t.oid = a.atttypid
          where n.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'f')
          order by c.relname, a.attnum`,
      ),
      this.pool.query<{ table: string; kind: string; columns: string[] }>(
        `select c.relname as table, k.contype as kind,
                array(select a.attname from unnest(k.conkey) with ordinality u(n, i)
                        join pg_attribute a on a.attrelid = k.conrelid and a.attnum = u.n order by u.i)::text[] as columns
           from pg_constraint k join pg_class c on c.oid = k.conrelid
           join pg_namespace n on n.oid = c.relnamespace
          where n.nspname = 'public' and k.contype in ('p', 'u')`,
      ),
      this.pool.query<ForeignKey>(
        `select k.conname as name, c.relname as table, r.relname as "refTable",
                array(select a.attname from unnest(k.conkey) with ordinality u(n, i)
                        join pg_attribute a on a.attrelid = k.conrelid and a.attnum = u.n order by u.i)::text[] as columns,
                array(select a.attname from unnest(k.confkey) with ordinality u(n, i)
                        join pg_attribute a on a.attrelid = k.confrelid and a.attnum = u.n order by u.i)::text[] as "refColumns"
           from pg_constraint k join pg_class c on c.oid = k.conrelid
           join pg_class r on r.oid = k.confrelid
           join pg_namespace n on n.oid = c.relnamespace join pg_namespace rn on rn.oid = r.relnamespace
          where k.contype = 'f' and n.nspname = 'public' and rn.nspname = 'public'`,
      ),
      this.pool.query<{
        name: string;
        argnames: string[] | null;
        argtypes: string[];
        argmodes: string[] | null;
        ndefaults: number;
        retset: boolean;
        rettype: string;
        rettyptype: string;
        volatility: string;
        nargs: number;
      }>(
        `select p.proname as name, p.proargnames::text[] as argnames,
                array(select format_type(t, null) from unnest(coalesce(p.proallargtypes, p.proargtypes::oid[])) t)::text[] as argtypes,
                p.proargmodes::text[] as argmodes, p.pronargdefaults as ndefaults, p.pronargs as nargs,
                p.proretset as retset, format_type(p.prorettype, null) as rettype, rt.typtype as rettyptype,
                p.provolatile as volatility
           from pg_proc p join pg_namespace n on n.oid = p.pronamespace join pg_type rt on rt.oid = p.prorettype
          where n.nspname = 'public' and p.prokind = 'f'`,
      ),
    ]);
    const tables = new Map<string, Table>();
    for (const c of columns.rows) {
      let t = tables.get(c.table);
      if (!t)
        tables.set(c.table, (t = { name: c.table, columns: [], primaryKey: [], uniqueKeys: [] }));
      t.columns.push({ name: c.name, type: c.type });
    }
    for (const k of keys.rows) {
      const t = tables.get(k.table);
      if (!t) continue;
      if (k.kind === "p") t.primaryKey = k.columns;
      t.uniqueKeys.push(k.columns);
    }
    const functions = new Map<string, SqlFunction[]>();
    for (const f of fns.rows) {
      const fn = toFunction(f);
      if (fn) functions.set(f.name, [...(functions.get(f.name) ?? []), fn]);
    }
    this.tables = tables;
    this.foreignKeys = fks.rows;
    this.functions = functions;
    this.loadedAt = Date.now();
  }
}

function toFunction(f: {
  name: string;
  argnames: string[] | null;
  argtypes: string[];
  argmodes: string[] | null;
  ndefaults: number;
  nargs: number;
  retset: boolean;
  rettype: string;
  rettyptype: string;
  volatility: string;
}): SqlFunction | undefined {
  const inputs: FunctionArg[] = [];
  f.argtypes.forEach((type, i) => {
    const mode = f.argmodes?.[i] ?? "i";
    if (mode === "i" || mode === "b" || mode === "v")
      inputs.push({ name: f.argnames?.[i] ?? "", type, hasDefault: false });
  });
  // Unnamed parameters cannot be called by name; such functions stay out of reach.
  if (inputs.some((a) => a.name === "")) return undefined;
  for (let i = inputs.length - f.ndefaults; i < inputs.length; i++) inputs[i]!.hasDefault = true;
  return {
    name: f.name,
    args: inputs,
    returnsSet: f.retset,
    returnsVoid: f.rettype === "void",
    returnsRow: f.rettyptype === "c" || f.rettype === "record",
    readOnly: f.volatility !== "v",
  };
}
