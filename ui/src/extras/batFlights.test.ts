import { describe, expect, it } from "vitest";
import { BatSchedule, batPosition, onTickGrid, pinnedFirstBatMs } from "./batFlights";

// The schedule's take-offs over `seconds` of clock time sampled every 0.45 s (the clock's
// half ticks), as [take-off s, id, topPx, direction] and the landing times.
function fly(schedule: BatSchedule, seconds: number) {
  const takeOffs: [number, number, number, string][] = [];
  const landings: number[] = [];
  let before = new Set<number>();
  for (let i = 0; i * 0.45 <= seconds; i++) {
    const s = Math.round(i * 450) / 1000;
    const now = schedule.at(s);
    for (const f of now)
      if (!before.has(f.id)) takeOffs.push([s, f.id, Math.round(f.topPx), f.direction]);
    if (before.size > now.length) landings.push(s);
    before = new Set(now.map((f) => f.id));
  }
  return { takeOffs, landings };
}

const script = (values: number[]) => () => values.shift() ?? 0.5;

describe("BatSchedule", () => {
  it("sends the first bat 6–12 s after start and later ones 40–90 s apart, on whole ticks", () => {
    // first wait 0 → 6 s (6.3, the first tick); height 0 → 70 px, direction 0 → ltr; next
    // wait 0.5 → 65 s (65.7); height 1 → 160 px, direction 0.9 → rtl; next wait 0 → 40.5 s.
    const schedule = new BatSchedule(script([0, 0, 0, 0.5, 1, 0.9, 0]));
    const { takeOffs, landings } = fly(schedule, 120);
    expect(takeOffs).toEqual([
      [6.3, 1, 70, "ltr"],
      [72, 2, 160, "rtl"],
      [112.5, 3, 115, "rtl"],
    ]);
    // Each lands at the first half tick 7 s after take-off.
    expect(landings).toEqual([13.5, 79.2, 119.7]);
  });

  it.each([
    [0, 6_300],
    [1, 11_700], // 12 s is off the grid: the tick before it
  ])("keeps the first take-off within 6–12 s (random %d → %d ms)", (r, ms) => {
    const { takeOffs } = fly(new BatSchedule(script([r])), 20);
    expect(takeOffs[0][0] * 1000).toBeCloseTo(ms);
  });

  it("flies the first bat at a pinned time, moved onto the next tick", () => {
    const { takeOffs } = fly(new BatSchedule(script([]), 20_000), 30);
    expect(takeOffs.map(([s]) => s)).toEqual([20.7]);
  });

  it("reads the pinned time from the address, ignoring anything else", () => {
    expect(pinnedFirstBatMs("?season=halloween&firstbat=20")).toBe(20_000);
    for (const search of ["", "?firstbat=", "?firstbat=soon", "?firstbat=-1"])
      expect(pinnedFirstBatMs(search)).toBeUndefined();
  });

  it("crosses from just outside one edge to just outside the other, facing its way", () => {
    const ltr = { id: 1, topPx: 80, direction: "ltr" as const, startMs: 1_000 };
    expect(batPosition(ltr, 1, 800)).toEqual({ x: -40, y: 0 });
    expect(batPosition(ltr, 4.5, 800).x).toBe(400);
    expect(batPosition(ltr, 8, 800).x).toBe(840);
    expect(batPosition({ ...ltr, direction: "rtl" }, 1, 800).x).toBe(840);
  });

  it("puts a time on the tick grid within its range", () => {
    expect(onTickGrid(6_000, [6_000, 12_000])).toBe(6_300);
    expect(onTickGrid(11_800, [6_000, 12_000])).toBe(11_700);
    expect(onTickGrid(900, [0, 1_000])).toBe(900);
  });
});
