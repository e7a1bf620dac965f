import { describe, expect, it } from "vitest";
import { sheetPlacement } from "./sheetPlacement";

describe("sheetPlacement", () => {
  it.each([
    // window width, icon group left, expected left, expected width
    [1280, 220, 220, 380],
    [1280, 4, 16, 380],
    [1280, 1100, 884, 380],
    [700, 500, 304, 380],
    [601, 300, 205, 380],
  ])("window %i, icons at %i → left %i, width %i", (w, anchor, left, width) => {
    expect(sheetPlacement(w, anchor, 64)).toEqual({ kind: "floating", left, top: 64, width });
  });

  it.each([600, 420, 360])("window %i wide → bottom sheet", (w) => {
    expect(sheetPlacement(w, 200, 64)).toEqual({ kind: "bottom" });
  });
});
