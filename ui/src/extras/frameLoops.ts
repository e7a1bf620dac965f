// The short frame loops of the Christmas snowman and reindeer: which frame of their sheet
// shows and for how long (each hold 140 ms to 3 s).

export type FrameLoop = readonly (readonly [frame: number, holdMs: number])[];

export const SNOWMAN_LOOP: FrameLoop = [
  [0, 2600],
  [1, 140],
  [0, 1800],
  [1, 140],
  [0, 900],
  [2, 420],
  [0, 260],
  [2, 420],
];

export const REINDEER_LOOP: FrameLoop = [
  [0, 3000],
  [1, 260],
  [0, 300],
  [1, 260],
  [0, 1400],
  [2, 1200],
  [0, 700],
  [2, 900],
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
