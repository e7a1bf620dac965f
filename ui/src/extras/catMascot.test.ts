import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CatMascotMachine, settleSteps, type CatClock, type CatView } from "./catMascot";

const FRAME_MS = 16;

// Timers and display frames on fake timers; `random` answers from a script (then 0.9:
// tails, and the longest waits).
function setup(randoms: number[] = []) {
  const script = [...randoms];
  const clock: CatClock = {
    now: () => Date.now(),
    setTimer: (run, ms) => setTimeout(run, ms),
    clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    requestFrame: (run) => setTimeout(() => run(Date.now()), FRAME_MS),
    cancelFrame: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
    random: () => script.shift() ?? 0.9,
  };
  const start = Date.now();
  const log: { at: number; view: CatView }[] = [];
  const cat = new CatMascotMachine(clock, (view) => log.push({ at: Date.now() - start, view }));
  const frames = () => log.map((e) => e.view.frame).filter((f, i, a) => i === 0 || a[i - 1] !== f);
  return { cat, log, frames, script };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("CatMascotMachine", () => {
  it("jumps to its first target and sleeps there", () => {
    const { cat, log } = setup();
    cat.moveTo(120);
    expect(cat.current()).toMatchObject({ state: "sleep", frame: "sleep1", x: 120 });
    expect(log).toHaveLength(1);
  });

  it("does nothing when asleep within 2 px of the new target", () => {
    const { cat, log } = setup();
    cat.moveTo(120);
    cat.moveTo(122);
    vi.advanceTimersByTime(5_000);
    expect(log).toHaveLength(1);
  });

  it("startles for 450 ms, then runs at 90 px/s facing its way, changing step every 140 ms", () => {
    const { cat, log } = setup();
    cat.moveTo(300);
    cat.moveTo(100);
    expect(cat.current()).toMatchObject({ state: "startle", frame: "awake", x: 300 });
    vi.advanceTimersByTime(449);
    expect(cat.current().state).toBe("startle");
    vi.advanceTimersByTime(1);
    expect(cat.current()).toMatchObject({ state: "run", facing: "left" });
    vi.advanceTimersByTime(1000);
    // 62 whole 16 ms frames fit in the second: 992 ms of travel.
    expect(cat.current().x).toBeCloseTo(300 - 0.992 * 90, 5);
    // The walking frame alternates left1/left2 on a 140 ms beat.
    const walk = log.filter((e) => e.view.state === "run");
    const changes = walk.filter((e, i) => i > 0 && walk[i - 1].view.frame !== e.view.frame);
    expect(changes.length).toBeGreaterThanOrEqual(6);
    for (let i = 1; i < changes.length; i++) {
      expect(changes[i].at - changes[i - 1].at).toBeGreaterThanOrEqual(140 - FRAME_MS);
      expect(changes[i].at - changes[i - 1].at).toBeLessThanOrEqual(140 + FRAME_MS);
    }
    expect(new Set(walk.map((e) => e.view.frame))).toEqual(new Set(["left1", "left2"]));
  });

  it("caps the frame time at 50 ms, so a stalled frame moves it at most 4.5 px", () => {
    let pending: ((t: number) => void) | null = null;
    let now = 0;
    const cat = new CatMascotMachine(
      {
        now: () => now,
        setTimer: (run, ms) => setTimeout(run, ms),
        clearTimer: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
        requestFrame: (run) => (pending = run),
        cancelFrame: () => (pending = null),
        random: () => 0.9,
      },
      () => {},
    );
    cat.moveTo(0);
    cat.moveTo(500);
    vi.advanceTimersByTime(450);
    now = 2_000;
    pending!(now);
    expect(cat.current().x).toBeCloseTo(4.5, 5);
    now += 20;
    pending!(now);
    expect(cat.current().x).toBeCloseTo(4.5 + 1.8, 5);
  });

  it("changes course while running without startling again", () => {
    const { cat, log } = setup();
    cat.moveTo(0);
    cat.moveTo(400);
    vi.advanceTimersByTime(450 + 500);
    const turnAt = cat.current().x!;
    const before = log.length;
    cat.moveTo(-100);
    cat.moveTo(-200);
    vi.advanceTimersByTime(300);
    const after = log.slice(before).map((e) => e.view);
    expect(after.every((v) => v.state === "run")).toBe(true);
    expect(after.some((v) => v.frame === "awake")).toBe(false);
    expect(cat.current().facing).toBe("left");
    expect(cat.current().x!).toBeLessThan(turnAt);
  });

  it("settles on arrival and falls asleep at the target", () => {
    // random: arrival coin tails (no grooming), washing coin, then the wake wait.
    const { cat, log, frames } = setup([0.9, 0.9]);
    cat.moveTo(0);
    cat.moveTo(45);
    vi.advanceTimersByTime(450 + 600);
    const arrived = log.find((e) => e.view.state === "settle")!;
    expect(arrived.view.x).toBe(45);
    vi.advanceTimersByTime(400 + 600 + 450);
    expect(cat.current()).toMatchObject({ state: "sleep", frame: "sleep1", x: 45 });
    expect(frames().slice(-4)).toEqual(["sit", "yawn", "sit", "sleep1"]);
  });

  it.each([
    ["washing", 0.1, ["sit", "wash", "sit", "wash", "sit", "wash", "sit", "yawn", "sit"]],
    [
      "scratching",
      0.9,
      ["sit", ...Array(4).fill(["scratch1", "scratch2"]).flat(), "sit", "yawn", "sit"],
    ],
  ])("grooms by %s with the settle timings", (_, washCoin, expected) => {
    const steps = settleSteps(true, washCoin < 0.5);
    expect(steps.map(([f]) => f).filter((f, i, a) => i === 0 || a[i - 1] !== f)).toEqual(expected);
    expect(steps[0]).toEqual(["sit", 400]);
    expect(steps.slice(-3)).toEqual([
      ["sit", 350],
      ["yawn", 600],
      ["sit", 450],
    ]);
    const groomMs = washCoin < 0.5 ? 6 * 320 : 8 * 180;
    expect(steps.reduce((t, [, ms]) => t + ms, 0)).toBe(400 + groomMs + 350 + 600 + 450);
  });

  it("wakes from sleep after 30–70 s only on heads, then grooms", () => {
    // random: first wake wait 0 (30 s) and tails; second wait 0.5 (50 s) and heads; washing.
    const { cat, frames } = setup([0, 0.9, 0.5, 0.1, 0.1]);
    cat.moveTo(10);
    vi.advanceTimersByTime(29_999);
    expect(cat.current().state).toBe("sleep");
    vi.advanceTimersByTime(1 + 49_999);
    expect(cat.current().state).toBe("sleep");
    vi.advanceTimersByTime(1);
    expect(cat.current()).toMatchObject({ state: "settle", frame: "sit" });
    vi.advanceTimersByTime(400);
    expect(cat.current().frame).toBe("wash");
    vi.advanceTimersByTime(6 * 320 + 350 + 600 + 450);
    expect(cat.current().state).toBe("sleep");
    expect(frames()).toContain("yawn");
  });

  it("shows awake for 650 ms when poked, then settles; a running cat ignores pokes", () => {
    const { cat } = setup();
    cat.moveTo(10);
    cat.poke();
    expect(cat.current()).toMatchObject({ state: "poke", frame: "awake" });
    vi.advanceTimersByTime(649);
    expect(cat.current().state).toBe("poke");
    vi.advanceTimersByTime(1);
    expect(cat.current()).toMatchObject({ state: "settle", frame: "sit" });

    cat.moveTo(300);
    cat.poke();
    expect(cat.current().state).toBe("startle");
    vi.advanceTimersByTime(500);
    cat.poke();
    expect(cat.current().state).toBe("run");
  });

  it("with reduced motion sleeps at the active entry and never changes frame", () => {
    const { cat, log } = setup([0, 0.1, 0, 0.1]);
    cat.setReducedMotion(true);
    cat.moveTo(10);
    cat.moveTo(250);
    cat.poke();
    vi.advanceTimersByTime(10 * 60_000);
    expect(cat.current()).toMatchObject({ state: "sleep", frame: "sleep1", x: 250 });
    expect(log.every((e) => e.view.state === "sleep")).toBe(true);
  });

  it("turning reduced motion on mid-run puts it to sleep at the target", () => {
    const { cat } = setup();
    cat.moveTo(0);
    cat.moveTo(400);
    vi.advanceTimersByTime(700);
    cat.setReducedMotion(true);
    expect(cat.current()).toMatchObject({ state: "sleep", x: 400 });
    vi.advanceTimersByTime(2_000);
    expect(cat.current()).toMatchObject({ state: "sleep", x: 400 });
  });

  it("moves at once when the bar is resized while asleep, and walks there after a settle", () => {
    const { cat } = setup();
    cat.moveTo(100);
    cat.remeasure(140);
    expect(cat.current()).toMatchObject({ state: "sleep", x: 140 });
    cat.poke();
    cat.remeasure(200);
    expect(cat.current().x).toBe(140);
    vi.advanceTimersByTime(650 + 400 + 600 + 450);
    expect(cat.current().state).toBe("run");
    vi.advanceTimersByTime(2_000);
    expect(cat.current().x).toBe(200);
  });
});
