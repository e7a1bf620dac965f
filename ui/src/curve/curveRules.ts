// The rules every edited curve obeys: its limits, the default curve, normalising outside
// lists into a valid curve, and the check of the heating and cooling rates.

import type { CurvePoint } from "../contract/curveContract";

export type { CurvePoint };

export type Curve = readonly CurvePoint[];

export const MIN_TEMP_F = 250;
export const MAX_TEMP_F = 650;
export const MAX_TIME_SECS = 90;
export const MIN_POINT_SPACING_SECS = 1;
export const MAX_POINTS = 6;
// The heater's limit and the cooling limit between neighbouring points.
export const HEAT_RATE_F_PER_SEC = 10;
export const COOL_RATE_F_PER_SEC = 3;

export const DEFAULT_CURVE: Curve = [
  { tempF: 400, timeSecs: 0 },
  { tempF: 450, timeSecs: 15 },
];

export function clamp(value: number, lo: number, hi: number): number {
  return Math.min(hi, Math.max(lo, value));
}

export function clampTemp(tempF: number): number {
  return clamp(Math.round(tempF), MIN_TEMP_F, MAX_TEMP_F);
}

export function clampTime(timeSecs: number): number {
  return clamp(Math.round(timeSecs), 0, MAX_TIME_SECS);
}

export function lastTime(curve: Curve): number {
  return curve.length === 0 ? 0 : curve[curve.length - 1].timeSecs;
}

// At most six points, each whole and within limits, the first at 0 s and each later one at
// least 1 s after its predecessor; a point pushed beyond 90 s ends the list. Nothing left
// gives the default curve.
export function normaliseCurve(points: Curve): CurvePoint[] {
  const out: CurvePoint[] = [];
  for (const p of points) {
    if (out.length >= MAX_POINTS) break;
    let timeSecs = out.length === 0 ? 0 : clampTime(p.timeSecs);
    const prev = out[out.length - 1];
    if (prev && timeSecs < prev.timeSecs + MIN_POINT_SPACING_SECS) {
      timeSecs = prev.timeSecs + MIN_POINT_SPACING_SECS;
    }
    if (timeSecs > MAX_TIME_SECS) break;
    out.push({ tempF: clampTemp(p.tempF), timeSecs });
  }
  return out.length > 0 ? out : [...DEFAULT_CURVE];
}

// A stored or received value read as a list of points: null unless it is a list of objects
// with numeric tempF and timeSecs (an unreadable stored curve counts as none).
export function readCurveList(value: unknown): CurvePoint[] | null {
  if (!Array.isArray(value)) return null;
  const points: CurvePoint[] = [];
  for (const item of value) {
    if (typeof item !== "object" || item === null) return null;
    const { tempF, timeSecs } = item as Record<string, unknown>;
    if (typeof tempF !== "number" || !Number.isFinite(tempF)) return null;
    if (typeof timeSecs !== "number" || !Number.isFinite(timeSecs)) return null;
    points.push({ tempF, timeSecs });
  }
  return points;
}

export function curvesEqual(a: Curve, b: Curve): boolean {
  return (
    a.length === b.length &&
    a.every((p, i) => p.tempF === b[i].tempF && p.timeSecs === b[i].timeSecs)
  );
}

// Whether the segment from a to b rises faster than the heater or falls faster than the
// cooling allows. Segments without a positive duration are not judged.
export function segmentBreaksRate(a: CurvePoint, b: CurvePoint): boolean {
  const dt = b.timeSecs - a.timeSecs;
  if (dt <= 0) return false;
  const rise = b.tempF - a.tempF;
  return rise > HEAT_RATE_F_PER_SEC * dt || -rise > COOL_RATE_F_PER_SEC * dt;
}

// The indices of the points at either end of a segment that breaks a rate limit.
export function rateViolations(curve: Curve): Set<number> {
  const marked = new Set<number>();
  for (let i = 1; i < curve.length; i++) {
    if (segmentBreaksRate(curve[i - 1], curve[i])) {
      marked.add(i - 1);
      marked.add(i);
    }
  }
  return marked;
}
