import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { scheduleBats, type BatFlight } from "./batFlights";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

function run(randoms: number[]) {
  const script = [...randoms];
  const flights: { at: number; flight: BatFlight }[] = [];
  const landed: { at: number; id: number }[] = [];
  const start = Date.now();
  const stop = scheduleBats(
    () => script.shift() ?? 0.5,
    (flight) => flights.push({ at: Date.now() - start, flight }),
    (id) => landed.push({ at: Date.now() - start, id }),
  );
  return { flights, landed, stop };
}

describe("scheduleBats", () => {
  it("sends the first bat 6–12 s after start and later ones 40–90 s apart", () => {
    // first wait 0 → 6 s; height 0 → 70 px, direction 0 → ltr; next wait 0.5 → 65 s;
    // height 1 → 160 px, direction 0.9 → rtl; next wait 0 → 40 s.
    const { flights, landed } = run([0, 0, 0, 0.5, 0.999999, 0.9, 0]);
    vi.advanceTimersByTime(5_999);
    expect(flights).toHaveLength(0);
    vi.advanceTimersByTime(1);
    expect(flights[0]).toEqual({ at: 6_000, flight: { id: 1, topPx: 70, direction: "ltr" } });
    vi.advanceTimersByTime(7_000);
    expect(landed).toEqual([{ at: 13_000, id: 1 }]);
    vi.advanceTimersByTime(65_000 - 7_000);
    expect(flights).toHaveLength(2);
    expect(flights[1].at).toBe(71_000);
    expect(flights[1].flight.topPx).toBeCloseTo(160, 3);
    expect(flights[1].flight.direction).toBe("rtl");
    vi.advanceTimersByTime(40_000);
    expect(flights).toHaveLength(3);
  });

  it("stops sending bats once stopped", () => {
    const { flights, stop } = run([]);
    vi.advanceTimersByTime(9_000);
    expect(flights).toHaveLength(1);
    stop();
    vi.advanceTimersByTime(10 * 60_000);
    expect(flights).toHaveLength(1);
  });
});
