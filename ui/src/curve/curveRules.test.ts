import { describe, expect, it } from "vitest";
import { DEFAULT_CURVE, normaliseCurve, rateViolations, readCurveList } from "./curveRules";

const pts = (...pairs: [number, number][]) =>
  pairs.map(([tempF, timeSecs]) => ({ tempF, timeSecs }));

describe("normaliseCurve", () => {
  it.each([
    ["empty list gives the default curve", [], DEFAULT_CURVE],
    ["the first time becomes 0", pts([400, 7], [450, 15]), pts([400, 0], [450, 15])],
    ["values are rounded and clamped", pts([199.6, 0], [700, 10.4]), pts([250, 0], [650, 10])],
    [
      "a time not after its predecessor is raised",
      pts([400, 0], [410, 0], [420, 1]),
      pts([400, 0], [410, 1], [420, 2]),
    ],
    ["times beyond 90 s are clamped", pts([400, 0], [450, 200]), pts([400, 0], [450, 90])],
    [
      "a point pushed past 90 s ends the walk",
      pts([400, 0], [410, 90], [420, 90]),
      pts([400, 0], [410, 90]),
    ],
    [
      "at most six points are taken",
      pts([400, 0], [401, 1], [402, 2], [403, 3], [404, 4], [405, 5], [406, 6]),
      pts([400, 0], [401, 1], [402, 2], [403, 3], [404, 4], [405, 5]),
    ],
  ])("%s", (_, input, expected) => {
    expect(normaliseCurve(input)).toEqual(expected);
  });
});

describe("readCurveList", () => {
  it.each([
    ["a list of points", [{ tempF: 400, timeSecs: 0 }], pts([400, 0])],
    ["an empty list", [], []],
    ["not a list", { tempF: 400 }, null],
    ["a member that is not a number", [{ tempF: "400", timeSecs: 0 }], null],
    ["a missing member", [{ tempF: 400 }], null],
    ["null", null, null],
  ])("%s", (_, value, expected) => {
    expect(readCurveList(value)).toEqual(expected);
  });
});

describe("rateViolations", () => {
  it.each([
    ["the default curve", DEFAULT_CURVE, []],
    ["a rise of exactly 10 °F/s", pts([400, 0], [500, 10]), []],
    ["a rise faster than 10 °F/s", pts([400, 0], [600, 10]), [0, 1]],
    ["a fall of exactly 3 °F/s", pts([500, 0], [470, 10]), []],
    ["a fall faster than 3 °F/s", pts([500, 0], [400, 20], [460, 30]), [0, 1]],
    ["only the breaking segment's ends", pts([400, 0], [410, 5], [300, 10]), [1, 2]],
    ["a zero-length segment is not judged", pts([400, 0], [650, 0]), []],
  ])("%s", (_, curve, marked) => {
    expect([...rateViolations(curve)].sort()).toEqual(marked);
  });
});
