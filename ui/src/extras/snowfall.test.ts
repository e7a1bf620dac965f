import { describe, expect, it } from "vitest";
import { makeSnowflakes } from "./snowfall";

describe("makeSnowflakes", () => {
  it("makes 34 flakes, every fifth one 3 px, within the ranges", () => {
    for (const r of [0, 0.5, 0.999999]) {
      const flakes = makeSnowflakes(() => r);
      expect(flakes).toHaveLength(34);
      expect(flakes.filter((f) => f.sizePx === 3)).toHaveLength(6);
      expect(flakes.map((f) => f.sizePx).slice(0, 10)).toEqual([2, 2, 2, 2, 3, 2, 2, 2, 2, 3]);
      for (const f of flakes) {
        expect(f.fallS).toBeGreaterThanOrEqual(7);
        expect(f.fallS).toBeLessThan(14);
        expect(f.opacity).toBeGreaterThanOrEqual(0.45);
        expect(f.opacity).toBeLessThan(0.95);
        expect(f.leftPercent).toBeGreaterThanOrEqual(0);
        expect(f.leftPercent).toBeLessThan(100);
        expect(f.delayS).toBeLessThanOrEqual(0);
        expect(-f.delayS).toBeLessThan(f.fallS);
      }
    }
  });
});
