import type { Bulb } from "./christmasLights";
import type { Snowflake } from "./snowfall";

// Where the slow-clock decorations are at a given time (seconds since the clock started).

export const SPIDER_CYCLE_S = 17;
export const SPIDER_SWAY_S = 6.8;

// How far down a flake is: it falls from just above the window to its bottom in `fallS`
// seconds, starting `-delayS` seconds into its fall, and starts again.
export function flakeTopPx(flake: Snowflake, seconds: number, windowHeight: number): number {
  const progress = ((((seconds - flake.delayS) / flake.fallS) % 1) + 1) % 1;
  return Math.round(-8 + progress * (windowHeight + 8));
}

// A bulb glows fully at the start of its cycle and dims to 0.35 halfway through.
export function bulbOpacity(bulb: Bulb, seconds: number): number {
  const phase = (seconds + bulb.offsetS) / bulb.periodS;
  const glow = 0.5 + 0.5 * Math.cos(2 * Math.PI * phase);
  return Math.round((0.35 + 0.65 * glow) * 20) / 20;
}

// The spider sways ±5° and, every 17 s, drops from 34 px to 110 px and climbs back.
export function spiderPose(seconds: number): { angleDeg: number; dropPx: number } {
  const angleDeg = Math.round(5 * Math.sin((2 * Math.PI * seconds) / SPIDER_SWAY_S) * 10) / 10;
  const c = (seconds % SPIDER_CYCLE_S) / SPIDER_CYCLE_S;
  const ease = (x: number) => 0.5 - 0.5 * Math.cos(Math.PI * x);
  const low =
    c < 0.2
      ? 0
      : c < 0.45
        ? ease((c - 0.2) / 0.25)
        : c < 0.65
          ? 1
          : c < 0.9
            ? 1 - ease((c - 0.65) / 0.25)
            : 0;
  return { angleDeg, dropPx: Math.round(34 + low * 76) };
}

export const SLEEP_FRAME_S = 0.9;
export const Z_RISE_S = 3;

// The sleeping cat: sleep1 and sleep2 alternate every 0.9 s.
export function sleepFrameAt(seconds: number): "sleep1" | "sleep2" {
  return Math.floor(seconds / SLEEP_FRAME_S + 1e-9) % 2 === 0 ? "sleep1" : "sleep2";
}

// The three "z" marks rise one after another, each over 3 s, fading in then out.
export function zMarkPose(index: number, seconds: number) {
  const p = ((((seconds - index) / Z_RISE_S) % 1) + 1) % 1;
  const opacity = p < 0.2 ? (p / 0.2) * 0.9 : (0.9 * (1 - p)) / 0.8;
  return { dx: Math.round(6 * p), dy: -Math.round(14 * p), opacity: Math.round(opacity * 20) / 20 };
}
