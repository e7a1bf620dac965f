import { describe, expect, it } from "vitest";
import { createPressTracker, isValueKey } from "./sliderRelease";

describe("createPressTracker", () => {
  it("releases once per press, whatever events follow", () => {
    const t = createPressTracker();
    expect(t.release()).toBe(false);
    t.press();
    t.press();
    expect([t.release(), t.release(), t.release()]).toEqual([true, false, false]);
  });
});

describe("isValueKey", () => {
  it.each([
    ["ArrowRight", true],
    ["ArrowDown", true],
    ["Home", true],
    ["PageUp", true],
    ["Tab", false],
    ["Enter", false],
    ["Shift", false],
  ])("%s → %s", (key, expected) => {
    expect(isValueKey(key)).toBe(expected);
  });
});
