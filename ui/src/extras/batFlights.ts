import { DECOR_TICK_MS } from "./decorClock";

// The Halloween bats that cross the window: the first 6–12 s after start, later ones
// 40–90 s after the one before, each in 7 s at a random height 70–160 px from the top,
// in a random direction. Flights start on the decoration clock's whole ticks, so a bat
// takes off in the same repaint as the other decorations move.

export const BAT_CROSSING_MS = 7_000;
export const FIRST_BAT_MS: readonly [number, number] = [6_000, 12_000];
export const NEXT_BAT_MS: readonly [number, number] = [40_000, 90_000];
export const BAT_HEIGHT_PX: readonly [number, number] = [70, 160];

export interface BatFlight {
  id: number;
  topPx: number;
  direction: "ltr" | "rtl";
  startMs: number; // clock time of take-off
}

function between([lo, hi]: readonly [number, number], random: () => number): number {
  return lo + random() * (hi - lo);
}

// `ms` moved onto the clock's whole ticks, staying within [lo, hi] where a tick lies there.
export function onTickGrid(ms: number, [lo, hi]: readonly [number, number]): number {
  const up = Math.ceil(ms / DECOR_TICK_MS) * DECOR_TICK_MS;
  return up <= hi ? up : Math.max(Math.floor(ms / DECOR_TICK_MS) * DECOR_TICK_MS, lo);
}

// The flights in the air at each clock time. `firstMs` pins the first take-off (used by
// the idle benchmark so that a crossing falls inside its measured window).
export class BatSchedule {
  private nextMs: number;
  private nextId = 1;
  private flying: BatFlight[] = [];

  constructor(
    private readonly random: () => number,
    firstMs?: number,
  ) {
    const first = firstMs ?? between(FIRST_BAT_MS, random);
    this.nextMs = onTickGrid(first, firstMs === undefined ? FIRST_BAT_MS : [first, Infinity]);
  }

  // Moves to clock time `seconds`: lands the bats that have crossed and sends the next
  // one when it is due. Returns the bats in the air.
  at(seconds: number): readonly BatFlight[] {
    const ms = Math.round(seconds * 1000);
    this.flying = this.flying.filter((f) => ms < f.startMs + BAT_CROSSING_MS);
    if (ms >= this.nextMs) {
      this.flying = [
        ...this.flying,
        {
          id: this.nextId++,
          topPx: between(BAT_HEIGHT_PX, this.random),
          direction: this.random() < 0.5 ? "ltr" : "rtl",
          startMs: ms,
        },
      ];
      this.nextMs = ms + onTickGrid(between(NEXT_BAT_MS, this.random), NEXT_BAT_MS);
    }
    return this.flying;
  }
}

// Where a bat is at clock time `seconds` in a window `width` px wide: it enters just
// outside one edge and leaves just outside the other, bobbing up and down 12 px.
export function batPosition(
  flight: BatFlight,
  seconds: number,
  width: number,
): { x: number; y: number } {
  const p = Math.min(Math.max((seconds * 1000 - flight.startMs) / BAT_CROSSING_MS, 0), 1);
  const along = flight.direction === "ltr" ? p : 1 - p;
  return {
    x: Math.round(-40 + along * (width + 80)),
    y: Math.round(12 * Math.sin(p * Math.PI * 6)),
  };
}

// The pinned first take-off from the address's `firstbat` member (seconds), if any.
export function pinnedFirstBatMs(search: string): number | undefined {
  const value = new URLSearchParams(search).get("firstbat");
  const seconds = value === null || value === "" ? NaN : Number(value);
  return Number.isFinite(seconds) && seconds >= 0 ? seconds * 1000 : undefined;
}
