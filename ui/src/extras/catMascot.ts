// The cat mascot's behaviour, without drawing: where it is, which way it faces, which
// sprite frame shows. States: sleep, startle, run, poke, settle. Timers and display frames
// come from `CatClock` so tests can drive them on fake timers.

export type CatState = "sleep" | "startle" | "run" | "poke" | "settle";

// The sprite sheet's frames, in sheet order.
export const CAT_FRAMES = [
  "awake",
  "left1",
  "left2",
  "right1",
  "right2",
  "sleep1",
  "sleep2",
  "sit",
  "yawn",
  "wash",
  "scratch1",
  "scratch2",
] as const;
export type CatFrame = (typeof CAT_FRAMES)[number];

export const SLEEP_FRAME_MS = 900; // sleep1 and sleep2 alternate (drawn by the view)
export const WAKE_MIN_MS = 30_000;
export const WAKE_MAX_MS = 70_000;
export const STARTLE_MS = 450;
export const POKE_MS = 650;
export const RUN_PX_PER_S = 90;
export const MAX_FRAME_MS = 50;
export const WALK_FRAME_MS = 140;
export const NEAR_PX = 2;

type Step = readonly [CatFrame, number];
const SETTLE_LEAD: Step = ["sit", 400];
const WASH: Step[] = [0, 1, 2, 3, 4, 5].map((i) => [i % 2 ? "sit" : "wash", 320]);
const SCRATCH: Step[] = [0, 1, 2, 3, 4, 5, 6, 7].map((i) => [i % 2 ? "scratch2" : "scratch1", 180]);
const GROOM_TAIL: Step = ["sit", 350];
const SETTLE_END: Step[] = [
  ["yawn", 600],
  ["sit", 450],
];

// The frames of one settle, each with how long it shows; `groom` and `washing` are the
// two coin flips.
export function settleSteps(groom: boolean, washing: boolean): Step[] {
  const grooming = groom ? [...(washing ? WASH : SCRATCH), GROOM_TAIL] : [];
  return [SETTLE_LEAD, ...grooming, ...SETTLE_END];
}

export interface CatView {
  state: CatState;
  frame: CatFrame; // "sleep1" while asleep: the view alternates sleep1 and sleep2 itself
  x: number | null; // centre of the cat along the bar, null before the first target
  facing: "left" | "right";
}

export interface CatClock {
  now(): number;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
  requestFrame(run: (time: number) => void): unknown;
  cancelFrame(handle: unknown): void;
  random(): number; // uniform in [0, 1)
}

export const browserCatClock: CatClock = {
  now: () => performance.now(),
  setTimer: (run, ms) => window.setTimeout(run, ms),
  clearTimer: (h) => window.clearTimeout(h as number),
  requestFrame: (run) => window.requestAnimationFrame(run),
  cancelFrame: (h) => window.cancelAnimationFrame(h as number),
  random: () => Math.random(),
};

export class CatMascotMachine {
  private view: CatView = { state: "sleep", frame: "sleep1", x: null, facing: "right" };
  private target: number | null = null;
  private reducedMotion = false;
  private timer: unknown = null;
  private frameHandle: unknown = null;
  private lastFrameTime = 0;
  private walkMs = 0;

  constructor(
    private readonly clock: CatClock,
    private readonly onChange: (view: CatView) => void,
  ) {}

  current(): CatView {
    return this.view;
  }

  // The active entry changed: `x` is the measured centre of the new entry.
  moveTo(x: number): void {
    this.target = x;
    const { state, x: at } = this.view;
    if (at === null || this.reducedMotion) return this.sleepAt(x);
    if (state === "sleep" && Math.abs(at - x) <= NEAR_PX) return;
    if (state === "run" || state === "startle") return; // keeps going, new course
    this.stopTimers();
    this.show({ state: "startle", frame: "awake" });
    this.after(STARTLE_MS, () => this.run());
  }

  // The bar changed size: the target is measured again.
  remeasure(x: number): void {
    this.target = x;
    if (this.view.state === "sleep" || this.reducedMotion) this.sleepAt(x);
  }

  poke(): void {
    const { state, x } = this.view;
    if (x === null || this.reducedMotion || state === "run" || state === "startle") return;
    this.stopTimers();
    this.show({ state: "poke", frame: "awake" });
    this.after(POKE_MS, () => this.settle(this.coin()));
  }

  // With reduced motion the cat sleeps at its target and nothing changes by itself.
  setReducedMotion(reduced: boolean): void {
    if (reduced === this.reducedMotion) return;
    this.reducedMotion = reduced;
    const x = this.target ?? this.view.x;
    if (x === null) return;
    this.sleepAt(x);
  }

  dispose(): void {
    this.stopTimers();
  }

  private sleepAt(x: number): void {
    this.stopTimers();
    this.show({ state: "sleep", frame: "sleep1", x });
    if (!this.reducedMotion) this.scheduleWake();
  }

  private scheduleWake(): void {
    const wait = WAKE_MIN_MS + this.clock.random() * (WAKE_MAX_MS - WAKE_MIN_MS);
    this.after(wait, () => (this.coin() ? this.settle(true) : this.scheduleWake()));
  }

  private run(): void {
    this.walkMs = 0;
    this.lastFrameTime = this.clock.now();
    this.show({ state: "run", ...this.walkPose() });
    this.frameHandle = this.clock.requestFrame((t) => this.step(t));
  }

  private step(time: number): void {
    this.frameHandle = null;
    const dt = Math.min(Math.max(time - this.lastFrameTime, 0), MAX_FRAME_MS);
    this.lastFrameTime = time;
    const x = this.view.x ?? 0;
    const target = this.target ?? x;
    const stride = (RUN_PX_PER_S * dt) / 1000;
    if (Math.abs(target - x) <= stride) {
      this.view = { ...this.view, x: target };
      this.settle(this.coin());
      return;
    }
    this.walkMs += dt;
    const next = x + Math.sign(target - x) * stride;
    this.show({ x: next, ...this.walkPose(target - x) });
    this.frameHandle = this.clock.requestFrame((t) => this.step(t));
  }

  private walkPose(direction = (this.target ?? 0) - (this.view.x ?? 0)) {
    const facing: CatView["facing"] = direction < 0 ? "left" : "right";
    const second = Math.floor(this.walkMs / WALK_FRAME_MS) % 2 === 1;
    const frame = `${facing}${second ? 2 : 1}` as CatFrame;
    return { facing, frame };
  }

  private settle(groom: boolean): void {
    this.stopTimers();
    const steps = settleSteps(groom, this.coin());
    this.show({ state: "settle", frame: steps[0][0] });
    this.playSteps(steps, 0);
  }

  private playSteps(steps: Step[], index: number): void {
    this.after(steps[index][1], () => {
      const next = index + 1;
      if (next < steps.length) {
        this.show({ frame: steps[next][0] });
        this.playSteps(steps, next);
      } else {
        this.finishSettle();
      }
    });
  }

  // Back to sleep; a target that moved meanwhile (a resize) is walked to first.
  private finishSettle(): void {
    const { x } = this.view;
    if (this.target !== null && x !== null && Math.abs(this.target - x) > NEAR_PX) this.run();
    else this.sleepAt(x ?? this.target ?? 0);
  }

  private coin(): boolean {
    return this.clock.random() < 0.5;
  }

  private after(ms: number, run: () => void): void {
    this.timer = this.clock.setTimer(() => {
      this.timer = null;
      run();
    }, ms);
  }

  private stopTimers(): void {
    if (this.timer !== null) this.clock.clearTimer(this.timer);
    if (this.frameHandle !== null) this.clock.cancelFrame(this.frameHandle);
    this.timer = null;
    this.frameHandle = null;
  }

  private show(change: Partial<CatView>): void {
    this.view = { ...this.view, ...change };
    this.onChange(this.view);
  }
}
