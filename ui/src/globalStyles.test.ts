/// <reference types="node" />
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";

// The page's global style sheet holds only classes something uses, and every global class
// the markup names has a rule (a class without one draws nothing, as a grey "danger" did).
// Vitest hands CSS imports over empty, so the sheet and the page are read from disk.
const read = (name: string) => readFileSync(new URL(name, import.meta.url), "utf8");
const sources = import.meta.glob<string>(["./**/*.tsx", "!./**/*.test.tsx"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const tokens = (text: string, attribute: RegExp) =>
  [...text.matchAll(attribute)].flatMap((m) => m[1].split(/\s+/).filter(Boolean));

describe("global style sheet", () => {
  it("defines exactly the global classes the markup uses", () => {
    const css = read("./styles.css").replace(/\/\*[\s\S]*?\*\//g, "");
    const defined = new Set(tokens(css, /\.([a-zA-Z][\w-]*)/g));
    const used = new Set([
      ...tokens(read("../index.html"), /class="([^"]*)"/g),
      ...Object.values(sources).flatMap((s) => tokens(s, /className="([^"]*)"/g)),
    ]);
    expect(Object.keys(sources).length).toBeGreaterThan(20);
    expect([...defined].filter((c) => !used.has(c)).sort()).toEqual([]);
    expect([...used].filter((c) => !defined.has(c)).sort()).toEqual([]);
  });
});
