import { describe, expect, it } from "vitest";
import { batteryColor } from "./batteryColor";

describe("batteryColor", () => {
  it.each([
    [5, true, "#22c55e"],
    [0, false, "#ef4444"],
    [15, false, "#ef4444"],
    [16, false, "#f97316"],
    [33, false, "#f97316"],
    [34, false, "#22c55e"],
    [100, false, "#22c55e"],
    [33, true, "#22c55e"],
  ])("%i %%, charging %s → %s", (percent, charging, colour) => {
    expect(batteryColor(percent, charging)).toBe(colour);
  });
});
