// The REST query parser and the SQL built from its result under generated input: whatever
// the query string holds, the answer is a query or a 4xx REST error, never another exception
// (which the server would answer 500), and no name reaches SQL unquoted.
import assert from "node:assert/strict";
import { test } from "node:test";
import fc from "fast-check";
import type { Catalog, Table } from "../server/catalog.ts";
import { RestError } from "../server/rest_error.ts";
import { MAX_NESTING, parseReadQuery } from "../server/rest_query.ts";
import {
  orderClause,
  pagingClause,
  Params,
  qualified,
  selectList,
  whereClause,
} from "../server/rest_sql.ts";

const devices: Table = {
  name: "devices",
  columns: [
    { name: "id", type: "uuid" },
    { name: "user_id", type: "uuid" },
    { name: "nickname", type: "text" },
  ],
  primaryKey: ["id"],
  uniqueKeys: [["id"]],
};
const stats: Table = {
  name: "device_stats",
  columns: [
    { name: "device_id", type: "uuid" },
    { name: "total_cycles", type: "int4" },
  ],
  primaryKey: ["device_id"],
  uniqueKeys: [["device_id"]],
};
const catalog = {
  tables: new Map([
    [devices.name, devices],
    [stats.name, stats],
  ]),
  foreignKeys: [
    {
      name: "device_stats_device_id_fkey",
      table: "device_stats",
      columns: ["device_id"],
      refTable: "devices",
      refColumns: ["id"],
    },
  ],
} as unknown as Catalog;

/** Parses and builds as a select request does; throws what the server would catch. */
function build(params: URLSearchParams): string {
  const query = parseReadQuery(params);
  const p = new Params();
  const { list } = selectList(catalog, devices, "_t0", query.select);
  return `select ${list} from ${qualified(devices)} as _t0${whereClause(devices, "_t0", query.filters, p)}${orderClause(devices, "_t0", query.order)}${pagingClause(query, p)}`;
}

// What the SQL builder writes itself: keywords, functions, its own table aliases, and
// operators and punctuation. Every name from the request is a quoted identifier and every
// value a $n parameter, so once those are taken out nothing else may remain.
const SQL_WORDS = new Set(
  (
    "select from public as where and or not is null true false unknown like ilike any text " +
    "order by asc desc nulls first last limit offset exists coalesce json_agg row_to_json json 1"
  ).split(" "),
);
const GENERATED_ALIAS = /^_(t|e)\d+$|^_j$/;
const SQL_PUNCTUATION = /^(\(|\)|,|\.|=|<>|<=|>=|<|>|::|@>|<@)$/;

/** The parts of `sql` left after its quoted identifiers, parameters and '[]' literal. */
function unquotedRest(sql: string): string[] {
  const rest = sql
    .replace(/"(?:[^"]|"")*"/g, " ")
    .replace(/\$\d+/g, " ")
    .replace(/'\[\]'/g, " ");
  return rest.match(/[A-Za-z0-9_]+|::|<>|<=|>=|@>|<@|\S/g) ?? [];
}

function assertNoNameUnquoted(sql: string): void {
  assert.ok(!sql.includes("\0"), "no NUL reaches SQL");
  for (const token of unquotedRest(sql))
    assert.ok(
      SQL_WORDS.has(token) || GENERATED_ALIAS.test(token) || SQL_PUNCTUATION.test(token),
      `"${token}" reaches SQL unquoted: ${sql}`,
    );
}

function outcome(params: URLSearchParams): "sql" | "refused" {
  try {
    const sql = build(params);
    assertNoNameUnquoted(sql);
    return "sql";
  } catch (e) {
    if (!(e instanceof RestError)) throw e;
    assert.ok(e.status >= 300 && e.status < 500, `status ${e.status}`);
    assert.match(e.code, /^(PGRST\d{3}|42703)$/);
    return "refused";
  }
}

const TOKENS = [
  "id",
  "user_id",
  "nickname",
  "device_stats",
  "devices",
  "or",
  "and",
  "not",
  "eq",
  "neq",
  "in",
  "is",
  "null",
  "like",
  "cs",
  "desc",
  "asc",
  "nullsfirst",
  "inner",
  "*",
  "(",
  ")",
  ",",
  ".",
  ":",
  "::",
  "!",
  '"',
  "\\",
  "->",
  "%",
  "\0",
  " ",
  "1",
  "x",
  "'",
  ";",
  "--",
  "é",
];
const text = fc.oneof(
  fc.array(fc.constantFrom(...TOKENS), { maxLength: 40 }).map((t) => t.join("")),
  fc.string({ unit: "binary", maxLength: 60 }),
);
const KEYS = ["select", "order", "limit", "offset", "or", "and", "not.or", "id", "nickname"];
const word = fc
  .array(fc.constantFrom(...TOKENS), { minLength: 1, maxLength: 4 })
  .map((t) => t.join(""));
/** Select lists shaped like real ones (aliases, embeddings), with odd words in every place. */
const selectList_ = fc
  .array(
    fc.oneof(
      fc
        .tuple(word, fc.oneof(word, fc.constantFrom("id", "nickname")))
        .map(([a, c]) => `${a}:${c}`),
      fc.tuple(word, word).map(([r, c]) => `${r}(${c})`),
      word,
    ),
    { minLength: 1, maxLength: 4 },
  )
  .map((items) => items.join(","));
const pairs = fc.array(
  fc.oneof(
    fc.tuple(fc.oneof(fc.constantFrom(...KEYS), text), text),
    fc.tuple(fc.constant("select"), selectList_),
  ),
  { maxLength: 6 },
);

test("any query string gives SQL or a 4xx REST error", () => {
  fc.assert(
    fc.property(pairs, (kv) => {
      outcome(new URLSearchParams(kv));
    }),
    { numRuns: 3000, seed: 26 },
  );
});

test("or/and lists of any depth: up to the bound they parse, beyond it they are refused", () => {
  fc.assert(
    fc.property(
      fc.integer({ min: 0, max: 3000 }),
      fc.constantFrom("or", "and", "not.or"),
      (depth, op) => {
        const nested = `${"or(".repeat(depth)}id.eq.1${")".repeat(depth)}`;
        const result = outcome(new URLSearchParams([[op, `(${nested})`]]));
        assert.equal(result, depth + 1 <= MAX_NESTING ? "sql" : "refused");
      },
    ),
    { numRuns: 200, seed: 26 },
  );
});

test("the check of unquoted names catches a name the builder would leave bare", () => {
  const sql = build(new URLSearchParams([["select", "nick:nickname,device_stats(total_cycles)"]]));
  assertNoNameUnquoted(sql);
  const bareAlias = sql.replace('"nick"', "nick");
  assert.notEqual(bareAlias, sql);
  assert.throws(() => assertNoNameUnquoted(bareAlias), /"nick" reaches SQL unquoted/);
  assert.throws(() => assertNoNameUnquoted(sql.replace('"devices"', "devices")), /unquoted/);
});

test("the malformed inputs found by hand are refused as bad requests", () => {
  const cases: [string, string][] = [
    ["select", "a\0b:id"],
    ["select", 'id,nickname:"ni\0ck"'],
    ["order", "id\0.desc"],
    ["select", `${"device_stats(".repeat(5000)}${")".repeat(5000)}`],
    ["or", `(${"or(".repeat(4000)}id.eq.1${")".repeat(4000)})`],
    ["limit", "-1"],
    ["id", "bogus.1"],
  ];
  for (const [key, value] of cases)
    assert.equal(
      outcome(new URLSearchParams([[key, value]])),
      "refused",
      `${key}=${value.slice(0, 30)}`,
    );
});
