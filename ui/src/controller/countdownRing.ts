// The session total behind the CountdownRing: the countdown when heating starts, grown by
// every rise of the countdown during the session (added time), reset when heating stops.

export interface RingTotal {
  heating: boolean;
  total: number;
  countdown: number;
}

export const NO_SESSION: RingTotal = { heating: false, total: 0, countdown: 0 };

export function nextRingTotal(prev: RingTotal, heating: boolean, countdown: number): RingTotal {
  if (!heating) return NO_SESSION;
  if (!prev.heating) return { heating, total: Math.max(countdown, 0), countdown };
  const rise = Math.max(countdown - prev.countdown, 0);
  return { heating, total: prev.total + rise, countdown };
}

// The share of the ring that is filled, within 0–1.
export function filledShare(ring: RingTotal): number {
  if (ring.total <= 0) return 0;
  return Math.min(1, Math.max(0, (ring.total - ring.countdown) / ring.total));
}
