import { DECOR_TICK_MS } from "./decorClock";

// The short frame loops of the Christmas snowman and reindeer: which frame of their sheet
// shows and for how long. Each hold is a whole number of decoration clock ticks (0.9 s to
// 2.7 s), so every frame change lands on a tick the other decorations move on too.

export type FrameLoop = readonly (readonly [frame: number, holdMs: number])[];

const T = DECOR_TICK_MS;

// Resting, a slow blink, resting, then a wave.
export const SNOWMAN_LOOP: FrameLoop = [
  [0, 3 * T],
  [1, T],
  [0, 2 * T],
  [2, T],
  [0, T],
  [2, T],
];

// Standing, the nose glowing, standing, then nibbling with the head down.
export const REINDEER_LOOP: FrameLoop = [
  [0, 3 * T],
  [1, T],
  [0, 2 * T],
  [2, 2 * T],
  [0, T],
  [2, T],
];

export function loopDurationMs(loop: FrameLoop): number {
  return loop.reduce((sum, [, ms]) => sum + ms, 0);
}

// The frame showing `seconds` into the repeating loop.
export function loopFrameAt(loop: FrameLoop, seconds: number): number {
  const total = loopDurationMs(loop);
  let at = (((seconds * 1000) % total) + total) % total;
  for (const [frame, ms] of loop) {
    if (at < ms) return frame;
    at -= ms;
  }
  return loop[loop.length - 1][0];
}
