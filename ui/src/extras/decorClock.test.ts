import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DecorClock } from "./decorClock";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("DecorClock", () => {
  it("ticks every subscriber together every 0.9 s and stops when the last one leaves", () => {
    const clock = new DecorClock();
    const a: number[] = [];
    const b: number[] = [];
    const stopA = clock.subscribe((s) => a.push(s));
    vi.advanceTimersByTime(1_000);
    const stopB = clock.subscribe((s) => b.push(s)); // joins with the latest tick's time
    vi.advanceTimersByTime(1_700);
    expect(a).toEqual([0, 0.9, 1.8, 2.7]);
    expect(b).toEqual([0.9, 1.8, 2.7]);
    stopA();
    stopB();
    expect(vi.getTimerCount()).toBe(0);
  });

  it("ticks halfway between while someone needs it, keeping the whole ticks where they were", () => {
    const clock = new DecorClock();
    const origin = Date.now();
    const whole: number[] = [];
    const half: number[] = [];
    clock.subscribe((s) => whole.push(s));
    vi.advanceTimersByTime(1_000);
    const stopHalf = clock.subscribe((s) => half.push(s), "half");
    vi.advanceTimersByTime(1_000);
    stopHalf();
    vi.advanceTimersByTime(1_800);
    expect(half).toEqual([0.9, 1.35, 1.8]);
    expect(whole).toEqual([0, 0.9, 1.8, 2.7, 3.6]);
    // While half ticks ran, only they woke the timer: no tick off the 0.45 s grid.
    const fired: number[] = [];
    clock.subscribe(() => fired.push(Date.now()), "half");
    vi.advanceTimersByTime(2_000);
    expect(fired.slice(1).map((t) => (t - origin) % 450)).toEqual([0, 0, 0, 0]);
  });

  it("does not tick while the page is hidden and catches up at once when it shows", () => {
    let hidden = false;
    const clock = new DecorClock(() => hidden);
    const seen: number[] = [];
    clock.subscribe((s) => seen.push(s));
    vi.advanceTimersByTime(900);
    hidden = true;
    clock.setHidden(true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(60_000);
    expect(seen).toEqual([0, 0.9]);
    hidden = false;
    clock.setHidden(false);
    expect(seen).toEqual([0, 0.9, 60.3]);
    vi.advanceTimersByTime(900);
    expect(seen[seen.length - 1]).toBe(61.2);
  });

  it("starts hidden when the page is hidden at its first subscriber", () => {
    const clock = new DecorClock(() => true);
    const seen: number[] = [];
    clock.subscribe((s) => seen.push(s));
    vi.advanceTimersByTime(10_000);
    expect(seen).toEqual([0]);
  });
});
