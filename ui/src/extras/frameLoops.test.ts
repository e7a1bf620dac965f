import { describe, expect, it } from "vitest";
import { DECOR_TICK_MS } from "./decorClock";
import { REINDEER_LOOP, SNOWMAN_LOOP, loopDurationMs, loopFrameAt } from "./frameLoops";

describe("frame loops", () => {
  it.each([
    ["snowman", SNOWMAN_LOOP],
    ["reindeer", REINDEER_LOOP],
  ])(
    "the %s holds each frame 140 ms to 3 s, in whole clock ticks, and uses its three frames",
    (_, loop) => {
      for (const [, ms] of loop) {
        expect(ms).toBeGreaterThanOrEqual(140);
        expect(ms).toBeLessThanOrEqual(3000);
        expect(ms % DECOR_TICK_MS).toBe(0);
      }
      expect(new Set(loop.map(([f]) => f))).toEqual(new Set([0, 1, 2]));
    },
  );

  it("shows each frame for its hold, then starts over", () => {
    const loop = [
      [0, 300],
      [2, 100],
    ] as const;
    expect(loopDurationMs(loop)).toBe(400);
    expect([0, 0.299, 0.3, 0.399, 0.4, 0.7].map((s) => loopFrameAt(loop, s))).toEqual([
      0, 0, 2, 2, 0, 2,
    ]);
  });
});
