import { describe, expect, it } from "vitest";
import { layout, layoutMode } from "./layoutMode";

describe("layoutMode", () => {
  it.each([
    [460, 900, "portrait"],
    [1280, 800, "wide"],
    [900, 480, "row"],
    [520, 500, "narrow136"],
    [420, 520, "narrow108"],
    [360, 640, "portrait"],
    [760, 481, "wide"],
    [759, 600, "grid"],
    [700, 480, "row"],
    [560, 400, "row"],
    [559, 400, "narrow136"],
    [440, 559, "narrow136"],
    [439, 559, "narrow108"],
    [1920, 1080, "wide"],
    [800, 1280, "portrait"],
    [500, 560, "portrait"],
  ])("%i × %i → %s", (w, h, mode) => {
    expect(layoutMode(w, h)).toBe(mode);
  });
});

describe("layout", () => {
  it.each([
    // width, height, nav hidden, nav height, tight, tighter
    [1280, 800, false, 56, false, false],
    [1280, 800, true, 36, false, false],
    [460, 900, false, 72, true, false],
    [360, 640, false, 72, true, true],
    [800, 1280, false, 60, false, false],
    [900, 480, false, 56, false, false],
    [600, 400, false, 72, true, false],
  ])("%i × %i, hidden %s: nav %i px, tight %s, tighter %s", (w, h, hidden, nav, tight, tighter) => {
    expect(layout(w, h, hidden)).toMatchObject({ navHeight: nav, tight, tighter });
  });
});
