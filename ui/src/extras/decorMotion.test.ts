import { describe, expect, it } from "vitest";
import { lightBulbs } from "./christmasLights";
import { bulbOpacity, flakeTopPx, spiderPose } from "./decorMotion";

describe("decoration motion", () => {
  it("drops a flake through the window in its fall time, from its starting point", () => {
    const flake = { leftPercent: 0, sizePx: 2, opacity: 1, fallS: 10, delayS: -2.5 };
    expect(flakeTopPx(flake, 0, 792)).toBe(-8 + 200); // a quarter of the way down
    expect(flakeTopPx(flake, 7.5, 792)).toBe(-8);
    expect(flakeTopPx(flake, 12.5, 792)).toBe(-8 + 400);
  });

  it("twinkles each bulb on its own period, fully lit at its cycle start", () => {
    const [first, second] = lightBulbs(400);
    expect(bulbOpacity(first, 0)).toBe(1);
    expect(bulbOpacity(first, first.periodS / 2)).toBe(0.35);
    expect(bulbOpacity(first, first.periodS)).toBe(1);
    expect(bulbOpacity(second, second.periodS - second.offsetS)).toBe(1);
  });

  it("drops the spider low and back every 17 s", () => {
    expect(spiderPose(0).dropPx).toBe(34);
    expect(spiderPose(17 * 0.55).dropPx).toBe(110);
    expect(spiderPose(17).dropPx).toBe(34);
    expect(Math.abs(spiderPose(1.7).angleDeg)).toBe(5);
  });
});

describe("the sleeping cat's idle motion", () => {
  it("alternates its sleep frames every 0.9 s and lets the z marks rise in turn", async () => {
    const { sleepFrameAt, zMarkPose } = await import("./decorMotion");
    expect([0, 0.45, 0.9, 1.35, 1.8].map(sleepFrameAt)).toEqual([
      "sleep1",
      "sleep1",
      "sleep2",
      "sleep2",
      "sleep1",
    ]);
    expect(zMarkPose(0, 0)).toMatchObject({ dx: 0, opacity: 0 });
    expect(zMarkPose(0, 0.6).opacity).toBe(0.9);
    expect(zMarkPose(1, 1)).toMatchObject({ dx: 0, opacity: 0 });
    expect(zMarkPose(0, 2.97).dy).toBeLessThan(-12);
  });
});
