// Where a point may go: its time range between its neighbours, and the temperatures its
// neighbours allow at a candidate time under the heating and cooling rates. Only the two
// neighbours are looked at, so this is cheap enough for every pointer move.
import {
  COOL_RATE_F_PER_SEC,
  HEAT_RATE_F_PER_SEC,
  MAX_TEMP_F,
  MAX_TIME_SECS,
  MIN_POINT_SPACING_SECS,
  MIN_TEMP_F,
  type Curve,
} from "./curveRules";

export interface Range {
  lo: number;
  hi: number;
}

export function timeBounds(curve: Curve, index: number): Range {
  const prev = curve[index - 1];
  const next = curve[index + 1];
  return {
    lo: prev ? prev.timeSecs + MIN_POINT_SPACING_SECS : 0,
    hi: next ? next.timeSecs - MIN_POINT_SPACING_SECS : MAX_TIME_SECS,
  };
}

export function tempBounds(curve: Curve, index: number, timeSecs: number): Range {
  let lo = MIN_TEMP_F;
  let hi = MAX_TEMP_F;
  const prev = curve[index - 1];
  if (prev) {
    const dt = Math.max(0, timeSecs - prev.timeSecs);
    hi = Math.min(hi, prev.tempF + HEAT_RATE_F_PER_SEC * dt);
    lo = Math.max(lo, prev.tempF - COOL_RATE_F_PER_SEC * dt);
  }
  const next = curve[index + 1];
  if (next) {
    const dt = Math.max(0, next.timeSecs - timeSecs);
    lo = Math.max(lo, next.tempF - HEAT_RATE_F_PER_SEC * dt);
    hi = Math.min(hi, next.tempF + COOL_RATE_F_PER_SEC * dt);
  }
  // Neighbours that already break a rate leave no room: the ceiling wins.
  return { lo: Math.min(lo, hi), hi };
}
