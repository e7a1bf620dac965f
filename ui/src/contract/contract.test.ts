import { describe, expect, it } from "vitest";
import declared from "./page_contract.json";
import { COMMANDS, EVENTS } from "./contract";

describe("page contract", () => {
  it("names the same commands with the same argument members as the declaration", () => {
    const fromJson = Object.fromEntries(
      Object.entries(declared.commands).map(([name, c]) => [name, c.args]),
    );
    expect(COMMANDS).toEqual(fromJson);
  });

  it("names the same events as the declaration", () => {
    expect([...EVENTS].sort()).toEqual(Object.keys(declared.events).sort());
  });
});
