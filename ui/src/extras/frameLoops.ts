// The short frame loops of the Christmas snowman and reindeer: which frame of their sheet
// shows and for how long (each hold 140 ms to 3 s), turned into CSS keyframes so the
// loops run without script.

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

// Keyframes that step through the loop on a sheet of `frameWidth`-pixel frames; use with
// `animation-timing-function: step-end` and the loop's duration.
export function loopKeyframes(name: string, loop: FrameLoop, frameWidth: number): string {
  const total = loopDurationMs(loop);
  let at = 0;
  const stops = loop.map(([frame, ms]) => {
    const stop = `${((at / total) * 100).toFixed(3)}%{background-position:${-frame * frameWidth}px 0}`;
    at += ms;
    return stop;
  });
  const last = loop[loop.length - 1][0];
  return `@keyframes ${name}{${stops.join("")}100%{background-position:${-last * frameWidth}px 0}}`;
}
