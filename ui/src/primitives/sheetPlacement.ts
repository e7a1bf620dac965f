export const SHEET_MAX_WIDTH = 380;
export const SHEET_EDGE_GAP = 16;
// At this width and below sheets come up from the bottom edge.
export const BOTTOM_SHEET_MAX_WIDTH = 600;

export type SheetPlacement =
  { kind: "bottom" } | { kind: "floating"; left: number; top: number; width: number };

// Where a sheet goes: from the bottom on narrow windows; otherwise a floating panel under the
// header whose left edge follows the header's icon group, kept clear of both window edges.
export function sheetPlacement(
  windowWidth: number,
  anchorLeft: number,
  top: number,
): SheetPlacement {
  if (windowWidth <= BOTTOM_SHEET_MAX_WIDTH) return { kind: "bottom" };
  const width = Math.min(SHEET_MAX_WIDTH, windowWidth - 2 * SHEET_EDGE_GAP);
  const rightmost = windowWidth - SHEET_EDGE_GAP - width;
  const left = Math.max(SHEET_EDGE_GAP, Math.min(anchorLeft, rightmost));
  return { kind: "floating", left, top, width };
}
