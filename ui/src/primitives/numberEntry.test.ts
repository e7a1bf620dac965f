import { describe, expect, it } from "vitest";
import { finishNumberEntry, keepDigits } from "./numberEntry";

describe("keepDigits", () => {
  it.each([
    ["12", 60, "12"],
    ["1a2", 60, "12"],
    ["123", 60, "12"],
    ["100", 100, "100"],
    ["1000", 100, "100"],
    ["-5", 60, "5"],
    ["4.5", 60, "45"],
    ["", 60, ""],
  ])("%j with max %i → %j", (raw, max, expected) => {
    expect(keepDigits(raw, max)).toBe(expected);
  });
});

describe("finishNumberEntry", () => {
  it.each([
    // digits, value, min, max, shown, commit
    ["", 15, 0, 60, 15, false],
    ["15", 15, 0, 60, 15, false],
    ["30", 15, 0, 60, 30, true],
    ["99", 15, 0, 60, 60, true],
    ["99", 60, 0, 60, 60, false],
    ["0", 15, 0, 60, 0, true],
    ["2", 40, 5, 50, 5, true],
  ])("%j over %i in %i–%i → shows %i, commits %s", (digits, value, min, max, shown, commit) => {
    expect(finishNumberEntry(digits, value, min, max)).toEqual({ shown, commit });
  });
});
