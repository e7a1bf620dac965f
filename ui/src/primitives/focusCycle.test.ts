import { describe, expect, it } from "vitest";
import { nextFocusIndex } from "./focusCycle";

describe("nextFocusIndex", () => {
  it.each([
    // count, current, backwards, expected
    [0, -1, false, null],
    [0, -1, true, null],
    [3, -1, false, 0],
    [3, -1, true, 2],
    [3, 0, false, 1],
    [3, 2, false, 0],
    [3, 0, true, 2],
    [3, 1, true, 0],
    [1, 0, false, 0],
    [1, 0, true, 0],
  ])("%i focusables, at %i, backwards %s → %s", (count, current, backwards, expected) => {
    expect(nextFocusIndex(count, current, backwards)).toBe(expected);
  });
});
