// How the window is laid out, by its size and orientation. The first matching mode wins:
//   wide         landscape, width ≥ 760, height ≥ 481: two-column grid, clamped columns
//   grid         landscape, width ≥ 560, height 481–820: the grid, left column ≤ 400 px
//   row          width ≥ 560, height ≤ 480: left region beside the right region
//   narrow136    width 440–559, height < 560: the grid with a 136 px right column
//   narrow108    width < 440, height < 560: the grid with a 108 px right column
//   portrait     portrait, height ≥ 560: one column
//   column       anything else: one centred column ≤ 600 px
export type LayoutMode =
  "wide" | "grid" | "row" | "narrow136" | "narrow108" | "portrait" | "column";

export function layoutMode(width: number, height: number): LayoutMode {
  const landscape = width > height;
  if (landscape && width >= 760 && height >= 481) return "wide";
  if (landscape && width >= 560 && height >= 481 && height <= 820) return "grid";
  if (width >= 560 && height <= 480) return "row";
  if (width >= 440 && width <= 559 && height < 560) return "narrow136";
  if (width < 440 && height < 560) return "narrow108";
  if (!landscape && height >= 560) return "portrait";
  return "column";
}

export const NAV_HEIGHT = { hidden: 36, narrow: 72, tallPortrait: 60, normal: 56 } as const;

// The bottom navigation bar's height, which the page also reserves at its bottom.
export function navBarHeight(width: number, height: number, navHidden: boolean): number {
  if (navHidden) return NAV_HEIGHT.hidden;
  if (width <= 600) return NAV_HEIGHT.narrow;
  if (layoutMode(width, height) === "portrait") return NAV_HEIGHT.tallPortrait;
  return NAV_HEIGHT.normal;
}

export interface Layout {
  mode: LayoutMode;
  /** Width ≤ 600: tighter spacing, bottom sheets, taller navigation bar. */
  tight: boolean;
  /** Width ≤ 380: everything tightens again. */
  tighter: boolean;
  navHeight: number;
}

export function layout(width: number, height: number, navHidden: boolean): Layout {
  const mode = layoutMode(width, height);
  return {
    mode,
    tight: width <= 600,
    tighter: width <= 380,
    navHeight: navBarHeight(width, height, navHidden),
  };
}
