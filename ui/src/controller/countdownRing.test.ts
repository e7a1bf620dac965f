import { describe, expect, it } from "vitest";
import { NO_SESSION, filledShare, nextRingTotal } from "./countdownRing";

describe("countdown ring total", () => {
  it("starts at the first countdown, grows by added time and resets when heating stops", () => {
    const steps: [boolean, number, number, number][] = [
      // heating, countdown → total, filled share
      [true, 30, 30, 0],
      [true, 15, 30, 0.5],
      [true, 25, 40, 0.375], // +10 added
      [true, 0, 40, 1],
      [false, 0, 0, 0],
      [true, 0, 0, 0], // an optimistic start before the rig reports a countdown
      [true, 20, 20, 0],
    ];
    let ring = NO_SESSION;
    for (const [heating, countdown, total, share] of steps) {
      ring = nextRingTotal(ring, heating, countdown);
      expect(ring.total).toBe(total);
      expect(filledShare(ring)).toBeCloseTo(share);
    }
  });
});
