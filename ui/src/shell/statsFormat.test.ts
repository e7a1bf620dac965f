import { describe, expect, it } from "vitest";
import { formatTotalTime, heatModeLabel } from "./statsFormat";

describe("formatTotalTime", () => {
  it.each([
    [11045, "3h 4m 5s"],
    [0, "0h 0m 0s"],
    [59, "0h 0m 59s"],
    [3600, "1h 0m 0s"],
    [360000, "100h 0m 0s"],
  ])("%i s → %s", (seconds, text) => {
    expect(formatTotalTime(seconds)).toBe(text);
  });
});

describe("heatModeLabel", () => {
  it.each([
    [161, "Steady"],
    [241, "Custom"],
    [0, "0"],
    [162, "162"],
  ])("%i → %s", (code, label) => {
    expect(heatModeLabel(code)).toBe(label);
  });
});
