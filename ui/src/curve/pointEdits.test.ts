import { describe, expect, it } from "vitest";
import { DEFAULT_CURVE } from "./curveRules";
import {
  addPointAt,
  addPointInWidestGap,
  removePoint,
  setPointTemp,
  setPointTime,
} from "./pointEdits";

const pts = (...pairs: [number, number][]) =>
  pairs.map(([tempF, timeSecs]) => ({ tempF, timeSecs }));
const six = pts([400, 0], [410, 10], [420, 20], [430, 30], [440, 40], [450, 50]);

describe("addPointInWidestGap", () => {
  it.each([
    [
      "the default curve's 75 s tail beats its 15 s segment",
      DEFAULT_CURVE,
      2,
      pts([400, 0], [450, 15], [450, 53]),
    ],
    [
      "a longer segment gets the point, interpolated",
      pts([400, 0], [450, 60]),
      1,
      pts([400, 0], [425, 30], [450, 60]),
    ],
    [
      "a segment only as long as the tail loses",
      pts([400, 0], [450, 45]),
      2,
      pts([400, 0], [450, 45], [450, 68]),
    ],
    [
      "the interpolated temperature is rounded",
      pts([400, 0], [450, 89]),
      1,
      pts([400, 0], [425, 45], [450, 89]),
    ],
    [
      "the first of equal segments wins",
      pts([400, 0], [420, 40], [300, 80]),
      1,
      pts([400, 0], [410, 20], [420, 40], [300, 80]),
    ],
  ])("%s", (_, curve, index, expected) => {
    expect(addPointInWidestGap(curve)).toEqual({ curve: expected, index });
  });

  it("adds nothing to six points", () => {
    expect(addPointInWidestGap(six)).toBeNull();
  });
});

describe("addPointAt", () => {
  it.each([
    [
      "before the first point goes to 1 s",
      DEFAULT_CURVE,
      -3,
      600,
      1,
      pts([400, 0], [600, 1], [450, 15]),
    ],
    ["after the last point", DEFAULT_CURVE, 40, 500, 2, pts([400, 0], [450, 15], [500, 40])],
    [
      "on the last point's time moves just after it",
      DEFAULT_CURVE,
      15,
      500,
      2,
      pts([400, 0], [450, 15], [500, 16]),
    ],
    [
      "the height is clamped without rate bounds",
      DEFAULT_CURVE,
      5,
      700.4,
      1,
      pts([400, 0], [650, 5], [450, 15]),
    ],
    [
      "times beyond 90 s are clamped",
      DEFAULT_CURVE,
      95,
      450,
      2,
      pts([400, 0], [450, 15], [450, 90]),
    ],
  ])("%s", (_, curve, t, temp, index, expected) => {
    expect(addPointAt(curve, t, temp)).toEqual({ curve: expected, index });
  });

  it.each([
    ["no free second between neighbours", pts([400, 0], [405, 1], [410, 2]), 1],
    ["the end already at 90 s", pts([400, 0], [450, 90]), 90],
    ["six points", six, 55],
  ])("adds nothing with %s", (_, curve, t) => {
    expect(addPointAt(curve, t, 400)).toBeNull();
  });
});

describe("removePoint", () => {
  const three = pts([400, 0], [450, 15], [450, 53]);
  it.each([
    ["a selection after the removed point moves back", 1, 2, 1],
    ["a selection on the removed point moves back", 2, 2, 1],
    ["a selection before it stays", 2, 1, 1],
    ["the first point stays selected", 1, 0, 0],
    ["no selection stays none", 1, null, null],
  ])("%s", (_, index, selected, expectedSelected) => {
    const removed = removePoint(three, index, selected);
    expect(removed?.selected).toBe(expectedSelected);
    expect(removed?.curve).toHaveLength(2);
    expect(removed?.curve).not.toContainEqual(three[index]);
  });

  it.each([
    ["the first point", three, 0],
    ["with only two points", DEFAULT_CURVE, 1],
    ["out of range", three, 3],
  ])("refuses %s", (_, curve, index) => {
    expect(removePoint(curve, index, 0)).toBeNull();
  });
});

describe("typed values on an unlocked curve", () => {
  it.each([
    ["a temperature within the rates", 1, 500, pts([400, 0], [500, 15])],
    ["a temperature above the heating rate stops at it", 1, 600, pts([400, 0], [550, 15])],
    ["a temperature below the cooling rate stops at it", 1, 300, pts([400, 0], [355, 15])],
    ["the first point follows the next one's bounds", 0, 650, pts([495, 0], [450, 15])],
  ])("%s", (_, index, temp, expected) => {
    expect(setPointTemp(DEFAULT_CURVE, index, temp)).toEqual(expected);
  });

  it.each([
    ["a time moves the point", 1, 20, pts([400, 0], [450, 20])],
    ["an earlier time pulls the temperature into the rates", 1, 3, pts([400, 0], [430, 3])],
    ["a time before the previous point stops 1 s after it", 1, 0, pts([400, 0], [410, 1])],
    ["the first point keeps 0 s", 0, 5, DEFAULT_CURVE],
  ])("%s", (_, index, t, expected) => {
    expect(setPointTime(DEFAULT_CURVE, index, t)).toEqual(expected);
  });
});
