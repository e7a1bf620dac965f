import { describe, expect, it } from "vitest";
import { REINDEER_LOOP, SNOWMAN_LOOP, loopDurationMs, loopKeyframes } from "./frameLoops";

describe("frame loops", () => {
  it.each([
    ["snowman", SNOWMAN_LOOP],
    ["reindeer", REINDEER_LOOP],
  ])("the %s holds each frame 140 ms to 3 s and uses its three frames", (_, loop) => {
    for (const [, ms] of loop) {
      expect(ms).toBeGreaterThanOrEqual(140);
      expect(ms).toBeLessThanOrEqual(3000);
    }
    expect(new Set(loop.map(([f]) => f))).toEqual(new Set([0, 1, 2]));
  });

  it("places each frame's stop at its start within the loop", () => {
    const css = loopKeyframes(
      "k",
      [
        [0, 300],
        [2, 100],
      ],
      18,
    );
    expect(
      loopDurationMs([
        [0, 300],
        [2, 100],
      ]),
    ).toBe(400);
    expect(css).toBe(
      "@keyframes k{0.000%{background-position:0px 0}75.000%{background-position:-36px 0}" +
        "100%{background-position:-36px 0}}",
    );
  });
});
