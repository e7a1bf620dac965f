import { describe, expect, it } from "vitest";
import { capNote, curveLabel, previewPaths, previewPoints } from "./curvePreview";

const p = (
  temperature: number,
  holdTime: number,
  mode: number,
  points: [number, number][] = [],
) => ({
  temperature,
  holdTime,
  mode,
  points: points.map(([time, temp]) => ({ time, temp })),
});
const pts = (list: [number, number][]) => list.map(([time, temp]) => ({ time, temp }));

describe("previewPoints", () => {
  it.each([
    [
      "steady",
      p(500, 30, 161),
      [
        [0, 500],
        [30, 500],
      ],
    ],
    [
      "unknown mode as steady",
      p(500, 30, 99),
      [
        [0, 500],
        [30, 500],
      ],
    ],
    [
      "ascent capped at 650",
      p(600, 60, 177),
      [
        [0, 600],
        [60, 650],
      ],
    ],
    [
      "descent",
      p(400, 20, 193),
      [
        [0, 400],
        [20, 380],
      ],
    ],
    [
      "hill",
      p(400, 21, 225),
      [
        [0, 400],
        [11, 411],
        [21, 400],
      ],
    ],
    [
      "valley",
      p(260, 40, 209),
      [
        [0, 260],
        [20, 250],
        [40, 260],
      ],
    ],
    ["hold 0", p(500, 0, 177), [[0, 500]]],
    ["custom without points", p(500, 30, 241), [[0, 500]]],
    [
      "custom sorted and clamped",
      p(500, 30, 241, [
        [50, 700],
        [0, 200],
        [120, 400],
      ]),
      [
        [0, 250],
        [50, 650],
        [90, 400],
      ],
    ],
    [
      "temperature clamped",
      p(900, 10, 161),
      [
        [0, 650],
        [10, 650],
      ],
    ],
  ] as const)("%s", (_name, profile, expected) => {
    expect(previewPoints(profile)).toEqual(pts(expected.map(([a, b]) => [a, b])));
  });
});

describe("capNote", () => {
  it.each([
    [p(600, 60, 177), "Capped at 650°F (rig max)"],
    [p(640, 30, 225), "Capped at 650°F (rig max)"],
    [p(600, 40, 225), null],
    [p(260, 30, 193), "Bottoms out at 250°F (rig min)"],
    [p(260, 30, 209), "Bottoms out at 250°F (rig min)"],
    [p(600, 60, 161), null],
    [p(640, 0, 177), null],
  ] as const)("%j → %s", (profile, note) => {
    expect(capNote(profile)).toBe(note);
  });
});

describe("previewPaths", () => {
  it("needs two points", () => {
    expect(previewPaths(pts([[0, 500]]))).toBeNull();
  });

  it("spans the plot area from the first to the last time", () => {
    const paths = previewPaths(
      pts([
        [0, 650],
        [30, 250],
      ]),
    );
    expect(paths?.line).toBe("M10 12 L310 156");
    expect(paths?.area).toBe("M10 12 L310 156 L310 156 L10 156 Z");
  });

  it("labels the point count", () => {
    expect(curveLabel(1)).toBe("Heat curve, 1 point");
    expect(curveLabel(3)).toBe("Heat curve, 3 points");
  });
});
