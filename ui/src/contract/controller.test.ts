import { describe, expect, it } from "vitest";
import declared from "./controller.json";
import { CONTROLLER_COMMANDS, CONTROLLER_EVENTS } from "./controller";

describe("controller contract", () => {
  it("names the same commands with the same argument members as the declaration", () => {
    const fromJson = Object.fromEntries(
      Object.entries(declared.commands).map(([name, c]) => [name, c.args]),
    );
    expect(CONTROLLER_COMMANDS).toEqual(fromJson);
  });

  it("names the same events as the declaration", () => {
    expect([...CONTROLLER_EVENTS].sort()).toEqual(Object.keys(declared.events).sort());
  });
});
