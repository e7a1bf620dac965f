// The compact heat-curve preview of a friend's profile: the points it draws, the line and
// area through them on a 320 × 168 canvas, and the note when the rig's limits cap the curve.
import type { CurvePoint } from "../contract/friends";

export const CANVAS_W = 320;
export const CANVAS_H = 168;
const LEFT = 10;
const TOP = 12;
const PLOT_W = CANVAS_W - 2 * LEFT;
const PLOT_H = CANVAS_H - 2 * TOP;
const T_MIN = 250;
const T_MAX = 650;

const MODE = { steady: 161, ascent: 177, descent: 193, valley: 209, hill: 225, custom: 241 };

const clamp = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const temp = (v: number) => clamp(Math.round(v), T_MIN, T_MAX);

export interface PreviewProfile {
  temperature: number;
  holdTime: number;
  mode: number;
  points: CurvePoint[];
}

// The (time, temperature) points the preview draws.
export function previewPoints(p: PreviewProfile): CurvePoint[] {
  const t = temp(p.temperature);
  const h = clamp(Math.round(p.holdTime), 0, 90);
  const half = Math.round(h / 2);
  if (p.mode === MODE.custom && p.points.length > 0)
    return p.points
      .map((c) => ({ time: clamp(Math.round(c.time), 0, 90), temp: temp(c.temp) }))
      .sort((a, b) => a.time - b.time);
  if (p.mode === MODE.custom || h === 0) return [{ time: 0, temp: t }];
  const at = (time: number, tempF: number) => ({ time, temp: temp(tempF) });
  switch (p.mode) {
    case MODE.ascent:
      return [at(0, t), at(h, t + h)];
    case MODE.descent:
      return [at(0, t), at(h, t - h)];
    case MODE.hill:
      return [at(0, t), at(half, t + half), at(h, t)];
    case MODE.valley:
      return [at(0, t), at(half, t - half), at(h, t)];
    default:
      return [at(0, t), at(h, t)];
  }
}

// The line's and the filled area's paths (SVG) in canvas units; null for fewer than 2 points.
export function previewPaths(points: CurvePoint[]): { line: string; area: string } | null {
  if (points.length < 2) return null;
  const span = Math.max(1, ...points.map((c) => c.time));
  const xy = points.map((c) => [
    LEFT + (c.time / span) * PLOT_W,
    TOP + (1 - (c.temp - T_MIN) / (T_MAX - T_MIN)) * PLOT_H,
  ]);
  const fmt = (n: number) => Number(n.toFixed(2));
  const line = xy.map(([x, y], i) => `${i === 0 ? "M" : "L"}${fmt(x)} ${fmt(y)}`).join(" ");
  const bottom = TOP + PLOT_H;
  const area = `${line} L${fmt(xy[xy.length - 1][0])} ${bottom} L${fmt(xy[0][0])} ${bottom} Z`;
  return { line, area };
}

// The note under the preview when a ramp of the received values leaves the rig's range.
export function capNote(p: PreviewProfile): string | null {
  const h = clamp(Math.round(p.holdTime), 0, 90);
  if (h === 0) return null;
  const half = Math.round(h / 2);
  const ends: Record<number, [number, string]> = {
    [MODE.ascent]: [p.temperature + h, "up"],
    [MODE.hill]: [p.temperature + half, "up"],
    [MODE.descent]: [p.temperature - h, "down"],
    [MODE.valley]: [p.temperature - half, "down"],
  };
  const end = ends[p.mode];
  if (!end || (end[0] >= T_MIN && end[0] <= T_MAX)) return null;
  return end[1] === "up" ? "Capped at 650°F (rig max)" : "Bottoms out at 250°F (rig min)";
}

export const curveLabel = (n: number) => `Heat curve, ${n} point${n === 1 ? "" : "s"}`;
