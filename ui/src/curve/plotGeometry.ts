// The graph's drawing space (320 × 168 units) and the conversions between it and curve
// values for a given plot span.
import { MAX_TEMP_F, MIN_TEMP_F, type Curve } from "./curveRules";

export const VIEW_WIDTH = 320;
export const VIEW_HEIGHT = 168;
export const PLOT_LEFT = 10;
export const PLOT_RIGHT = VIEW_WIDTH - 10;
export const PLOT_TOP = 12;
export const PLOT_BOTTOM = VIEW_HEIGHT - 12;
export const PLOT_WIDTH = PLOT_RIGHT - PLOT_LEFT;
export const PLOT_HEIGHT = PLOT_BOTTOM - PLOT_TOP;
// A pointer this close to a node's centre picks it up.
export const NODE_PICK_RADIUS = 26;

const TEMP_RANGE = MAX_TEMP_F - MIN_TEMP_F;

export interface ViewPoint {
  x: number;
  y: number;
}

export function xOfTime(timeSecs: number, span: number): number {
  return PLOT_LEFT + (timeSecs / span) * PLOT_WIDTH;
}

export function yOfTemp(tempF: number): number {
  return PLOT_TOP + (1 - (tempF - MIN_TEMP_F) / TEMP_RANGE) * PLOT_HEIGHT;
}

export function timeOfX(x: number, span: number): number {
  return ((x - PLOT_LEFT) / PLOT_WIDTH) * span;
}

export function tempOfY(y: number): number {
  return MIN_TEMP_F + (1 - (y - PLOT_TOP) / PLOT_HEIGHT) * TEMP_RANGE;
}

export function nodePosition(curve: Curve, index: number, span: number): ViewPoint {
  const p = curve[index];
  return { x: xOfTime(p.timeSecs, span), y: yOfTemp(p.tempF) };
}

// The nearest node within the pick radius, the lowest index on a tie; null without one.
export function nodeAt(curve: Curve, span: number, at: ViewPoint): number | null {
  let best: number | null = null;
  let bestDist = NODE_PICK_RADIUS * NODE_PICK_RADIUS;
  for (let i = 0; i < curve.length; i++) {
    const n = nodePosition(curve, i, span);
    const d = (n.x - at.x) ** 2 + (n.y - at.y) ** 2;
    if (d < bestDist || (best === null && d === bestDist)) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

// The curve's line as SVG polyline points.
export function linePoints(curve: Curve, span: number): string {
  return curve.map((p) => `${xOfTime(p.timeSecs, span)},${yOfTemp(p.tempF)}`).join(" ");
}

// The shaded area under the curve as SVG polygon points: the line closed along the bottom.
export function areaPoints(curve: Curve, span: number): string {
  if (curve.length === 0) return "";
  const left = xOfTime(curve[0].timeSecs, span);
  const right = xOfTime(curve[curve.length - 1].timeSecs, span);
  return `${left},${PLOT_BOTTOM} ${linePoints(curve, span)} ${right},${PLOT_BOTTOM}`;
}
