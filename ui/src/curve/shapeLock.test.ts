import { describe, expect, it } from "vitest";
import { DEFAULT_CURVE } from "./curveRules";
import { shiftCurve, stretchCurve, stretchRange } from "./shapeLock";

const pts = (...pairs: [number, number][]) =>
  pairs.map(([tempF, timeSecs]) => ({ tempF, timeSecs }));

describe("shiftCurve", () => {
  it.each([
    ["the first point raised 30 °F raises all", DEFAULT_CURVE, 0, 430, pts([430, 0], [480, 15])],
    [
      "the shift stops with the highest point at 650 °F",
      pts([400, 0], [630, 30]),
      0,
      430,
      pts([420, 0], [650, 30]),
    ],
    [
      "the shift stops with the lowest point at 250 °F",
      pts([260, 0], [300, 30]),
      1,
      100,
      pts([250, 0], [290, 30]),
    ],
    ["the wanted temperature is rounded", DEFAULT_CURVE, 1, 460.4, pts([410, 0], [460, 15])],
  ])("%s", (_, curve, index, wanted, expected) => {
    expect(shiftCurve(curve, index, wanted)).toEqual(expected);
  });

  it("leaves the curve itself when there is nothing to shift", () => {
    const atTop = pts([400, 0], [650, 30]);
    expect(shiftCurve(atTop, 0, 500)).toBe(atTop);
  });
});

describe("stretchCurve", () => {
  const fifteen = pts([400, 0], [420, 5], [440, 10], [450, 15]);
  it.each([
    [
      "15 s to 30 s doubles every time",
      fifteen,
      30,
      pts([400, 0], [420, 10], [440, 20], [450, 30]),
    ],
    ["the wanted time is rounded", DEFAULT_CURVE, 22.4, pts([400, 0], [450, 22])],
    ["not past 90 s", DEFAULT_CURVE, 120, pts([400, 0], [450, 90])],
    ["a rise stops where it would pass 10 °F/s", DEFAULT_CURVE, 2, pts([400, 0], [450, 5])],
    [
      "a middle segment stops the shrinking too",
      pts([400, 0], [500, 10], [520, 15]),
      5,
      pts([400, 0], [500, 10], [520, 15]),
    ],
    [
      "points stop 1 s apart",
      pts([400, 0], [405, 1], [410, 2], [415, 30]),
      1,
      pts([400, 0], [405, 1], [410, 2], [415, 23]),
    ],
    ["a fall already too fast may ease", pts([450, 0], [400, 15]), 20, pts([450, 0], [400, 20])],
    ["but not steepen", pts([450, 0], [400, 15]), 10, pts([450, 0], [400, 15])],
  ])("%s", (_, curve, wanted, expected) => {
    expect(stretchCurve(curve, wanted)).toEqual(expected);
  });

  it.each([
    ["a single point", pts([400, 0])],
    ["the same last time", DEFAULT_CURVE],
  ])("leaves the curve itself with %s", (_, curve) => {
    expect(stretchCurve(curve, curve.length === 1 ? 30 : 15)).toBe(curve);
  });

  it("stops stepping at the first invalid length even when a shorter one would do", () => {
    // At 4 s the middle points land on 2 s and 2 s; at 3 s they would land on 1 s and 2 s.
    const curve = pts([400, 0], [400, 2], [400, 3], [400, 5]);
    expect(stretchRange(curve)).toEqual({ lo: 5, hi: 90 });
    expect(stretchCurve(curve, 3)).toBe(curve);
  });
});
