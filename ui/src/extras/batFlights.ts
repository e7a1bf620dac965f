// The Halloween bats that cross the window: the first 6–12 s after start, later ones
// 40–90 s after the one before, each in 7 s at a random height 70–160 px from the top,
// in a random direction.

export const BAT_CROSSING_MS = 7_000;
export const FIRST_BAT_MS: readonly [number, number] = [6_000, 12_000];
export const NEXT_BAT_MS: readonly [number, number] = [40_000, 90_000];
export const BAT_HEIGHT_PX: readonly [number, number] = [70, 160];

export interface BatFlight {
  id: number;
  topPx: number;
  direction: "ltr" | "rtl";
}

function between([lo, hi]: readonly [number, number], random: () => number): number {
  return lo + random() * (hi - lo);
}

// Starts the schedule; `onFlight` gets each flight as it starts, `onLanded` its id when
// it has crossed. Returns a function that stops the schedule.
export function scheduleBats(
  random: () => number,
  onFlight: (flight: BatFlight) => void,
  onLanded: (id: number) => void,
): () => void {
  const timers = new Set<ReturnType<typeof setTimeout>>();
  let nextId = 1;
  const later = (ms: number, run: () => void) => {
    const t = setTimeout(() => {
      timers.delete(t);
      run();
    }, ms);
    timers.add(t);
  };
  const fly = () => {
    const flight: BatFlight = {
      id: nextId++,
      topPx: between(BAT_HEIGHT_PX, random),
      direction: random() < 0.5 ? "ltr" : "rtl",
    };
    onFlight(flight);
    later(BAT_CROSSING_MS, () => onLanded(flight.id));
    later(between(NEXT_BAT_MS, random), fly);
  };
  later(between(FIRST_BAT_MS, random), fly);
  return () => {
    timers.forEach(clearTimeout);
    timers.clear();
  };
}
