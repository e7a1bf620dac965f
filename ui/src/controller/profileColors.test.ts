import { describe, expect, it } from "vitest";
import { isLight, profileColor } from "./profileColors";

describe("profileColor", () => {
  it("tints the five slots and falls back for any other", () => {
    expect(profileColor(1).fill).toBe("#a855f7");
    expect(profileColor(4).fill).toBe("#f97316");
    expect(profileColor(5).text).toBe("#1a1a2e");
    expect(isLight(profileColor(5))).toBe(true);
    expect(isLight(profileColor(2))).toBe(false);
    for (const other of [0, 6, -1])
      expect(profileColor(other)).toEqual({ fill: "#ff6b35", text: "#ffffff" });
  });
});
