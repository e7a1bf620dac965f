import { describe, expect, it } from "vitest";
import { tempBounds, timeBounds } from "./pointBounds";

const pts = (...pairs: [number, number][]) =>
  pairs.map(([tempF, timeSecs]) => ({ tempF, timeSecs }));
const curve = pts([400, 0], [450, 15], [420, 30]);

describe("timeBounds", () => {
  it.each([
    [0, { lo: 0, hi: 14 }],
    [1, { lo: 1, hi: 29 }],
    [2, { lo: 16, hi: 90 }],
  ])("point %i", (index, expected) => {
    expect(timeBounds(curve, index)).toEqual(expected);
  });
});

describe("tempBounds", () => {
  it.each([
    [
      "the last point of the default curve at 15 s",
      pts([400, 0], [450, 15]),
      1,
      15,
      { lo: 355, hi: 550 },
    ],
    ["the last point at 1 s", pts([400, 0], [450, 15]), 1, 1, { lo: 397, hi: 410 }],
    ["a middle point is held by both neighbours", curve, 1, 15, { lo: 355, hi: 465 }],
    ["the first point is held by the next", curve, 0, 0, { lo: 300, hi: 495 }],
    ["the global limits stay", pts([640, 0], [650, 10]), 1, 10, { lo: 610, hi: 650 }],
    [
      "a floor above the ceiling drops to it",
      pts([250, 0], [400, 10], [650, 11]),
      1,
      10,
      { lo: 350, hi: 350 },
    ],
  ])("%s", (_, c, index, t, expected) => {
    expect(tempBounds(c, index, t)).toEqual(expected);
  });
});
