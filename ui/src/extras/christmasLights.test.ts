import { describe, expect, it } from "vitest";
import { bulbCount, lightBulbs, wirePath } from "./christmasLights";

describe("christmas lights", () => {
  it.each([
    [0, 2],
    [60, 2],
    [104, 3],
    [103, 2],
    [460, 11],
    [1280, 32],
  ])("a %i px header carries %i bulbs", (width, count) => {
    expect(bulbCount(width)).toBe(count);
    expect(lightBulbs(width)).toHaveLength(count);
  });

  it("places, colours and times each bulb by its index", () => {
    const bulbs = lightBulbs(400);
    expect(bulbs.slice(0, 5)).toEqual([
      { x: 12, y: 3, colour: "#f0a93a", periodS: 3.2, offsetS: 0 },
      { x: 52, y: 6, colour: "#e8c074", periodS: 3.2 + 1.4, offsetS: 1.2 },
      { x: 92, y: 3, colour: "#d98c2a", periodS: 3.2 + 0.5, offsetS: 2.4 },
      { x: 132, y: 6, colour: "#f2b950", periodS: 3.2 + 1.9, offsetS: 3.6 },
      { x: 172, y: 3, colour: "#f0a93a", periodS: 3.2 + 1.0, offsetS: 0.7 },
    ]);
    for (const b of bulbs) {
      expect(b.periodS).toBeGreaterThanOrEqual(3.2);
      expect(b.periodS).toBeLessThanOrEqual(5.4);
      expect(b.offsetS).toBeLessThan(4.1);
    }
  });

  it("hangs the wire through every bulb, sagging 5 px between them", () => {
    const bulbs = lightBulbs(104);
    // Middle of Q(x0,y0)-(cx,cy)-(x1,y1) is ((y0 + 2cy + y1) / 4): 3, 6 → 4.5 + 5.
    expect(wirePath(bulbs)).toBe("M12 3 Q32 14.5 52 6 Q72 14.5 92 3");
  });
});
