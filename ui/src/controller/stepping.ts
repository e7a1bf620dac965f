// Press-and-hold stepping of the target with "−" and "+" while not heating. The first step
// happens on press; repeats start 350 ms after it, at an interval that shrinks linearly from
// 180 ms to 50 ms over the first 2 s of holding. The rig gets the value at most once per
// 80 ms (never more than one unsent value waiting), and once more when the press ends.
import {
  TARGET_MAX_C,
  TARGET_MAX_F,
  TARGET_MIN_C,
  TARGET_MIN_F,
  clamp,
  toFahrenheit,
  type Unit,
} from "./temperature";

export const FIRST_REPEAT_MS = 350;
export const START_INTERVAL_MS = 180;
export const END_INTERVAL_MS = 50;
export const RAMP_MS = 2000;
export const SEND_GAP_MS = 80;

// The gap before the next repeat, for a step taken `heldMs` after the press.
export function repeatInterval(heldMs: number): number {
  const share = Math.min(heldMs, RAMP_MS) / RAMP_MS;
  return Math.round(START_INTERVAL_MS - (START_INTERVAL_MS - END_INTERVAL_MS) * share);
}

export function stepValue(value: number, direction: 1 | -1, unit: Unit): number {
  const [min, max] = unit === "F" ? [TARGET_MIN_F, TARGET_MAX_F] : [TARGET_MIN_C, TARGET_MAX_C];
  return clamp(value + direction, min, max);
}

export interface StepperHooks {
  // The field shows the new value (display unit) at once.
  show(value: number): void;
  // setTemperature with whole °F.
  send(tempF: number): void;
  // Stepping ended by release, leave or cancel (not by heating): starts the field's quiet time.
  ended?(): void;
}

export class TargetStepper {
  private hooks: StepperHooks;
  private unit: Unit = "F";
  private direction: 1 | -1 = 1;
  private value = 0;
  private pressedAt = 0;
  private lastSentAt = -Infinity;
  private repeatTimer: ReturnType<typeof setTimeout> | null = null;
  private sendTimer: ReturnType<typeof setTimeout> | null = null;
  private active = false;

  constructor(hooks: StepperHooks) {
    this.hooks = hooks;
  }

  get stepping(): boolean {
    return this.active;
  }

  // `start` is the field's number, or the target in the display unit when it has none.
  press(direction: 1 | -1, start: number, unit: Unit): void {
    this.stopTimers();
    this.active = true;
    this.direction = direction;
    this.unit = unit;
    this.value = start;
    this.pressedAt = Date.now();
    this.step();
    this.repeatTimer = setTimeout(() => this.repeat(), FIRST_REPEAT_MS);
  }

  // Release, pointer leaving the button or a cancelled press: the last value goes once more.
  release(): void {
    if (!this.active) return;
    this.stopTimers();
    this.active = false;
    this.sendNow();
    this.hooks.ended?.();
  }

  // Heating started: stepping stops at once and its unsent value is dropped.
  heatingStarted(): void {
    this.stopTimers();
    this.active = false;
  }

  private repeat(): void {
    this.step();
    const held = Date.now() - this.pressedAt;
    this.repeatTimer = setTimeout(() => this.repeat(), repeatInterval(held));
  }

  private step(): void {
    this.value = stepValue(this.value, this.direction, this.unit);
    this.hooks.show(this.value);
    const wait = this.lastSentAt + SEND_GAP_MS - Date.now();
    if (wait <= 0) {
      this.sendNow();
    } else if (this.sendTimer === null) {
      // One waiting send at most; it takes whatever the value is when it goes.
      this.sendTimer = setTimeout(() => {
        this.sendTimer = null;
        this.sendNow();
      }, wait);
    }
  }

  private sendNow(): void {
    this.lastSentAt = Date.now();
    this.hooks.send(toFahrenheit(this.value, this.unit));
  }

  private stopTimers(): void {
    if (this.repeatTimer !== null) clearTimeout(this.repeatTimer);
    if (this.sendTimer !== null) clearTimeout(this.sendTimer);
    this.repeatTimer = null;
    this.sendTimer = null;
  }
}
