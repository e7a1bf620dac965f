import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TargetStepper, repeatInterval, stepValue } from "./stepping";

interface Recorded {
  shown: { at: number; value: number }[];
  sent: { at: number; tempF: number }[];
  ended: number;
}

function makeStepper(): { stepper: TargetStepper; rec: Recorded } {
  const t0 = Date.now();
  const rec: Recorded = { shown: [], sent: [], ended: 0 };
  const stepper = new TargetStepper({
    show: (value) => rec.shown.push({ at: Date.now() - t0, value }),
    send: (tempF) => rec.sent.push({ at: Date.now() - t0, tempF }),
    ended: () => rec.ended++,
  });
  return { stepper, rec };
}

function gaps(times: number[]): number[] {
  return times.slice(1).map((t, i) => t - times[i]);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date("2026-12-15T10:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("repeat interval", () => {
  it.each([
    [0, 180],
    [350, 157],
    [1000, 115],
    [2000, 50],
    [9000, 50],
  ])("a step %i ms into the hold waits %i ms for the next", (held, gap) => {
    expect(repeatInterval(held)).toBe(gap);
  });
});

describe("step value", () => {
  it.each([
    [480, 1, "F", 481],
    [650, 1, "F", 650],
    [300, -1, "F", 300],
    [149.5, 1, "C", 150.5],
    [343, 1, "C", 343],
    [149.5, -1, "C", 149],
  ] as const)("%s %s in °%s gives %s", (value, dir, unit, next) => {
    expect(stepValue(value, dir, unit)).toBe(next);
  });
});

describe("holding + for three seconds", () => {
  it("steps at press, at 350 ms, then ever shorter gaps down to 50 ms", () => {
    const { stepper, rec } = makeStepper();
    stepper.press(1, 400, "F");
    vi.advanceTimersByTime(3000);
    const times = rec.shown.map((s) => s.at);
    expect(times.slice(0, 3)).toEqual([0, 350, 507]);
    const g = gaps(times.slice(1));
    for (let i = 1; i < g.length; i++) expect(g[i]).toBeLessThanOrEqual(g[i - 1]);
    expect(g.filter((x) => x === 50).length).toBeGreaterThan(10);
    expect(Math.min(...g)).toBe(50);
    expect(rec.shown.map((s) => s.value)).toEqual(rec.shown.map((_, i) => 401 + i));
  });

  it("sends at most once per 80 ms and the final value once more on release", () => {
    const { stepper, rec } = makeStepper();
    stepper.press(1, 400, "F");
    vi.advanceTimersByTime(3000);
    const before = rec.sent.length;
    expect(Math.min(...gaps(rec.sent.map((s) => s.at)))).toBeGreaterThanOrEqual(80);
    stepper.release();
    const last = rec.shown[rec.shown.length - 1].value;
    expect(rec.sent.length).toBe(before + 1);
    expect(rec.sent[rec.sent.length - 1]).toEqual({ at: 3000, tempF: last });
    expect(rec.ended).toBe(1);
    vi.advanceTimersByTime(1000);
    expect(rec.sent.length).toBe(before + 1);
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("ten seconds of holding", () => {
  it("sends at most 125 targets and never keeps more than one unsent value", () => {
    const { stepper, rec } = makeStepper();
    stepper.press(1, 300, "F");
    for (let ms = 0; ms < 10_000; ms += 10) {
      vi.advanceTimersByTime(10);
      // The repeat timer and at most one waiting send.
      expect(vi.getTimerCount()).toBeLessThanOrEqual(2);
    }
    stepper.release();
    expect(rec.sent.length).toBeLessThanOrEqual(125);
    expect(rec.sent[rec.sent.length - 1].tempF).toBe(rec.shown[rec.shown.length - 1].value);
  });
});

describe("heating starts while stepping", () => {
  it("stops at once and drops the unsent value", () => {
    const { stepper, rec } = makeStepper();
    stepper.press(1, 400, "F");
    vi.advanceTimersByTime(2000);
    // On to a moment when a value waits for its send.
    for (let i = 0; i < 10 && vi.getTimerCount() < 2; i++) vi.advanceTimersByTime(10);
    expect(vi.getTimerCount()).toBe(2);
    const sent = rec.sent.length;
    const shown = rec.shown.length;
    stepper.heatingStarted();
    vi.advanceTimersByTime(1000);
    stepper.release();
    expect(rec.sent.length).toBe(sent);
    expect(rec.shown.length).toBe(shown);
    expect(stepper.stepping).toBe(false);
  });
});

describe("stepping in Celsius", () => {
  it("sends whole °F converted from the °C value", () => {
    const { stepper, rec } = makeStepper();
    stepper.press(1, 149.5, "C");
    stepper.release();
    expect(rec.shown[0].value).toBe(150.5);
    expect(rec.sent.map((s) => s.tempF)).toEqual([303, 303]);
  });
});
