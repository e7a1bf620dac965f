// The seconds shown across the graph: the automatic span, the growth while the last point is
// held at the right edge, and the eased settling after a release.
import { MAX_TIME_SECS, clamp, lastTime, type Curve } from "./curveRules";

const SPAN_STEPS = [10, 15, 20, 30, 45, 60, 90];
export const MIN_SETTLED_SPAN = 10;
export const SETTLE_MS = 250;
// Settling that would move the span less than this is done at once.
const SETTLE_AT_ONCE_BELOW = 0.5;

// Holding at the edge: 1 s of span per second for the first 0.6 s, then 1 + 7 × (held − 0.6)
// seconds per second, at most 15 (reached after 2.6 s).
const SLOW_HOLD_SECS = 0.6;
const ACCELERATION = 7;
const MAX_GROWTH_RATE = 15;
const FULL_RATE_AT = SLOW_HOLD_SECS + (MAX_GROWTH_RATE - 1) / ACCELERATION;

export function autoSpan(curve: Curve): number {
  const last = lastTime(curve);
  return SPAN_STEPS.find((s) => s >= last) ?? MAX_TIME_SECS;
}

// A live span (during a drag) wins; a chosen span serves while it still shows the last point
// and stays within 90 s; otherwise the automatic span.
export function effectiveSpan(curve: Curve, chosen: number | null, live: number | null): number {
  if (live !== null) return live;
  if (chosen !== null && chosen >= lastTime(curve) && chosen <= MAX_TIME_SECS) return chosen;
  return autoSpan(curve);
}

// The span grown in total after holding for `held` seconds: the integral of the growth rate,
// so the result does not depend on how the holding time is cut into frames.
export function spanGrownAfterHolding(held: number): number {
  if (held <= SLOW_HOLD_SECS) return Math.max(0, held);
  if (held <= FULL_RATE_AT) {
    const fast = held - SLOW_HOLD_SECS;
    return SLOW_HOLD_SECS + fast + (ACCELERATION / 2) * fast * fast;
  }
  return spanGrownAfterHolding(FULL_RATE_AT) + MAX_GROWTH_RATE * (held - FULL_RATE_AT);
}

export function grownSpan(span: number, heldBefore: number, heldAfter: number): number {
  const growth = spanGrownAfterHolding(heldAfter) - spanGrownAfterHolding(heldBefore);
  return Math.min(MAX_TIME_SECS, span + growth);
}

export interface SpanEasing {
  from: number;
  to: number;
  startMs: number;
}

// Where the span settles after the last point was released: on that point's time, 10–90 s.
export function settledSpan(curve: Curve): number {
  return clamp(lastTime(curve), MIN_SETTLED_SPAN, MAX_TIME_SECS);
}

// The easing towards `to`, or null when the change is small enough to make at once.
export function startEasing(from: number, to: number, nowMs: number): SpanEasing | null {
  return Math.abs(to - from) < SETTLE_AT_ONCE_BELOW ? null : { from, to, startMs: nowMs };
}

// Ease-out 1 − (1 − p)² over 250 ms.
export function easedSpan(easing: SpanEasing, nowMs: number): number {
  const p = clamp((nowMs - easing.startMs) / SETTLE_MS, 0, 1);
  return easing.from + (easing.to - easing.from) * (1 - (1 - p) ** 2);
}

export function easingDone(easing: SpanEasing, nowMs: number): boolean {
  return nowMs - easing.startMs >= SETTLE_MS;
}
