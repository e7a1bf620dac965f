import { describe, expect, it } from "vitest";
import declared from "../contract/alerts.json";
import { ALERTS_COMMANDS, ALERTS_EVENTS } from "./alertsState";

describe("alerts contract", () => {
  it("names the same commands, arguments and events as the declaration", () => {
    const fromJson = Object.fromEntries(
      Object.entries(declared.commands).map(([name, c]) => [name, c.args]),
    );
    expect(ALERTS_COMMANDS).toEqual(fromJson);
    expect([...ALERTS_EVENTS]).toEqual(Object.keys(declared.events));
  });
});
