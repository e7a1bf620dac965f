// Moving a locked curve as a whole: shifting every temperature by one amount, and stretching
// every time by one factor within the range that keeps the points apart and no segment
// steeper than the rates allow.
import {
  COOL_RATE_F_PER_SEC,
  HEAT_RATE_F_PER_SEC,
  MAX_TEMP_F,
  MAX_TIME_SECS,
  MIN_POINT_SPACING_SECS,
  MIN_TEMP_F,
  clamp,
  lastTime,
  type Curve,
  type CurvePoint,
} from "./curveRules";
import type { Range } from "./pointBounds";

// Shifts the curve so that point `index` gets the wanted temperature, limited so that the
// whole curve stays within 250–650 °F. No shift leaves the curve as it was.
export function shiftCurve(curve: Curve, index: number, wantedTempF: number): Curve {
  const temps = curve.map((p) => p.tempF);
  const shift = clamp(
    Math.round(wantedTempF) - curve[index].tempF,
    MIN_TEMP_F - Math.min(...temps),
    MAX_TEMP_F - Math.max(...temps),
  );
  if (shift === 0) return curve;
  return curve.map((p) => ({ tempF: p.tempF + shift, timeSecs: p.timeSecs }));
}

function canStretch(curve: Curve): boolean {
  return curve.length >= 2 && lastTime(curve) > 0;
}

function scaledTimes(curve: Curve, newLast: number): number[] {
  const last = lastTime(curve);
  return curve.map((p, i) =>
    i === curve.length - 1 ? newLast : Math.round((p.timeSecs * newLast) / last),
  );
}

// A segment may only become steeper while it stays within the rates; one that already broke
// a rate may keep its steepness or ease, but not steepen.
function segmentStaysAllowed(a: CurvePoint, b: CurvePoint, newGap: number): boolean {
  const oldGap = b.timeSecs - a.timeSecs;
  if (newGap >= oldGap) return true;
  const rise = b.tempF - a.tempF;
  if (rise > 0) return rise <= HEAT_RATE_F_PER_SEC * newGap;
  return -rise <= COOL_RATE_F_PER_SEC * newGap;
}

function stretchValid(curve: Curve, newLast: number): boolean {
  const times = scaledTimes(curve, newLast);
  for (let i = 1; i < curve.length; i++) {
    const gap = times[i] - times[i - 1];
    if (gap < MIN_POINT_SPACING_SECS) return false;
    if (!segmentStaysAllowed(curve[i - 1], curve[i], gap)) return false;
  }
  return true;
}

// The last times the curve can be stretched to, found by stepping a second at a time away
// from its current last time while the next step is still valid.
export function stretchRange(curve: Curve): Range {
  const last = lastTime(curve);
  if (!canStretch(curve)) return { lo: last, hi: last };
  let lo = last;
  while (lo - 1 >= 1 && stretchValid(curve, lo - 1)) lo--;
  let hi = last;
  while (hi + 1 <= MAX_TIME_SECS && stretchValid(curve, hi + 1)) hi++;
  return { lo, hi };
}

// The curve scaled in time so that its last point lands as near the wanted time as the
// stretch range allows.
export function stretchCurve(curve: Curve, wantedLastSecs: number): Curve {
  if (!canStretch(curve)) return curve;
  const { lo, hi } = stretchRange(curve);
  const newLast = clamp(Math.round(wantedLastSecs), lo, hi);
  if (newLast === lastTime(curve)) return curve;
  const times = scaledTimes(curve, newLast);
  return curve.map((p, i) => ({ tempF: p.tempF, timeSecs: times[i] }));
}
