// Edits of single points on an unlocked curve: adding in the widest gap or at a clicked
// place, removing, and moving a point to a typed temperature or time within its bounds.
import {
  MAX_POINTS,
  MAX_TIME_SECS,
  MIN_POINT_SPACING_SECS,
  clamp,
  clampTemp,
  clampTime,
  lastTime,
  type Curve,
  type CurvePoint,
} from "./curveRules";
import { tempBounds, timeBounds } from "./pointBounds";

export interface AddedPoint {
  curve: Curve;
  index: number;
}

// A new point must leave at least this much room on both sides.
const MIN_GAP_FOR_NEW_POINT = 2 * MIN_POINT_SPACING_SECS;

function insertAt(curve: Curve, index: number, point: CurvePoint): Curve {
  return [...curve.slice(0, index), point, ...curve.slice(index)];
}

// "+ Add point": halves the widest gap. The tail up to 90 s is the first candidate; a segment
// replaces the candidate only when strictly longer.
export function addPointInWidestGap(curve: Curve): AddedPoint | null {
  if (curve.length === 0 || curve.length >= MAX_POINTS) return null;
  let gapAfter = curve.length - 1;
  let gapLength = MAX_TIME_SECS - lastTime(curve);
  for (let i = 0; i + 1 < curve.length; i++) {
    const length = curve[i + 1].timeSecs - curve[i].timeSecs;
    if (length > gapLength) {
      gapAfter = i;
      gapLength = length;
    }
  }
  if (gapLength < MIN_GAP_FOR_NEW_POINT) return null;
  const a = curve[gapAfter];
  const timeSecs = a.timeSecs + Math.round(gapLength / 2);
  const b = curve[gapAfter + 1];
  const tempF = b
    ? Math.round(a.tempF + ((b.tempF - a.tempF) * (timeSecs - a.timeSecs)) / gapLength)
    : a.tempF;
  return { curve: insertAt(curve, gapAfter + 1, { tempF, timeSecs }), index: gapAfter + 1 };
}

// A double-click: a point at the clicked time (never before the first point) and height,
// placed before the first later point, within the free range there. No rate bounds apply.
export function addPointAt(curve: Curve, timeSecs: number, tempF: number): AddedPoint | null {
  if (curve.length === 0 || curve.length >= MAX_POINTS) return null;
  const t = clamp(Math.round(timeSecs), 1, MAX_TIME_SECS);
  const later = curve.findIndex((p) => p.timeSecs > t);
  const index = later === -1 ? curve.length : later;
  const lo = curve[index - 1].timeSecs + MIN_POINT_SPACING_SECS;
  const hi = index < curve.length ? curve[index].timeSecs - MIN_POINT_SPACING_SECS : MAX_TIME_SECS;
  if (lo > hi) return null;
  const point = { tempF: clampTemp(tempF), timeSecs: clamp(t, lo, hi) };
  return { curve: insertAt(curve, index, point), index };
}

export interface RemovedPoint {
  curve: Curve;
  selected: number | null;
}

// Never the first point, never below two points. A selection at or after the removed point
// moves back by one.
export function removePoint(
  curve: Curve,
  index: number,
  selected: number | null,
): RemovedPoint | null {
  if (index <= 0 || index >= curve.length || curve.length <= 2) return null;
  const next = curve.filter((_, i) => i !== index);
  const moveBack = selected !== null && selected >= index && selected > 0;
  return { curve: next, selected: moveBack ? selected - 1 : selected };
}

function replacePoint(curve: Curve, index: number, point: CurvePoint): Curve {
  return curve.map((p, i) => (i === index ? point : p));
}

// A typed temperature, kept within what the neighbours allow at the point's time.
export function setPointTemp(curve: Curve, index: number, tempF: number): Curve {
  const p = curve[index];
  const { lo, hi } = tempBounds(curve, index, p.timeSecs);
  return replacePoint(curve, index, {
    tempF: clampTemp(clamp(Math.round(tempF), lo, hi)),
    timeSecs: p.timeSecs,
  });
}

// A typed time, kept between the neighbours; the temperature then follows the bounds at the
// new time. The first point stays at 0 s.
export function setPointTime(curve: Curve, index: number, timeSecs: number): Curve {
  if (index === 0) return curve;
  const range = timeBounds(curve, index);
  const t = clampTime(clamp(Math.round(timeSecs), range.lo, range.hi));
  const { lo, hi } = tempBounds(curve, index, t);
  const tempF = clampTemp(clamp(curve[index].tempF, lo, hi));
  return replacePoint(curve, index, { tempF, timeSecs: t });
}
