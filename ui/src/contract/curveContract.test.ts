import { expect, it } from "vitest";
import declared from "./curve.json";
import { CURVE_COMMANDS } from "./curveContract";

it("names the same curve commands with the same argument members as the declaration", () => {
  const fromJson = Object.fromEntries(
    Object.entries(declared.commands).map(([name, c]) => [name, c.args]),
  );
  expect(CURVE_COMMANDS).toEqual(fromJson);
  expect(declared.events).toEqual({});
});
