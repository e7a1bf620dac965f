// Pointer-move cost of the curve editor's model: for each move, the drag step (bounds and
// drag, or the locked shift/stretch), then what a redraw reads (plot span and rate marks).
// Prints p50, p99 and max per move for a few drag kinds; the drawing itself is measured in
// the window.
import { rateViolations } from "../../ui/src/curve/curveRules";
import {
  frame,
  openEditor,
  plotSpan,
  pointerDown,
  pointerMove,
  type EditorState,
} from "../../ui/src/curve/editorState";
import { PLOT_RIGHT, xOfTime, yOfTemp } from "../../ui/src/curve/plotGeometry";

const MOVES = Number(process.argv[2] ?? 20000);
const WARMUP = 2000;

const SIX = [
  { tempF: 400, timeSecs: 0 },
  { tempF: 450, timeSecs: 10 },
  { tempF: 480, timeSecs: 25 },
  { tempF: 470, timeSecs: 40 },
  { tempF: 520, timeSecs: 55 },
  { tempF: 540, timeSecs: 70 },
];

interface Case {
  name: string;
  index: number;
  locked: boolean;
  // Pointer path, k = move number.
  at(k: number, start: { x: number; y: number }): { x: number; y: number };
  // Display frames between moves (the last point held at the right edge).
  frames: boolean;
}

const CASES: Case[] = [
  {
    name: "free drag, middle point",
    index: 2,
    locked: false,
    frames: false,
    at: (k, s) => ({
      x: s.x + 40 * Math.sin(k / 50),
      y: s.y + 60 * Math.cos(k / 70),
    }),
  },
  {
    name: "free drag, last point held at the edge",
    index: 5,
    locked: false,
    frames: true,
    at: (k, s) => ({ x: PLOT_RIGHT + (k % 3), y: s.y + 10 * Math.sin(k / 30) }),
  },
  {
    name: "locked shift, first point",
    index: 0,
    locked: true,
    frames: false,
    at: (k, s) => ({ x: s.x, y: s.y + 80 * Math.sin(k / 60) }),
  },
  {
    name: "locked stretch, last point",
    index: 5,
    locked: true,
    frames: false,
    at: (k, s) => ({ x: s.x - 150 + 150 * Math.cos(k / 80), y: s.y }),
  },
];

function percentile(sorted: number[], p: number): number {
  return sorted[
    Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))
  ];
}

function run(c: Case): number[] {
  const base = openEditor(SIX, null);
  const start = {
    x: xOfTime(SIX[c.index].timeSecs, plotSpan(base)),
    y: yOfTemp(SIX[c.index].tempF),
  };
  const times: number[] = [];
  let state: EditorState = pointerDown(base, start, c.locked, 0);
  let now = 0;
  let sink = 0;
  for (let k = 0; k < MOVES + WARMUP; k++) {
    now += 8;
    if (c.frames && k % 2 === 0) state = frame(state, now);
    const t0 = performance.now();
    state = pointerMove(state, c.at(k, start), now);
    sink += plotSpan(state) + rateViolations(state.curve).size;
    const t1 = performance.now();
    if (k >= WARMUP) times.push(t1 - t0);
    // A long hold reaches 90 s; start over so the edge case keeps growing.
    if (c.frames && plotSpan(state) >= 90)
      state = pointerDown(base, start, c.locked, now);
  }
  if (Number.isNaN(sink)) throw new Error("unreachable");
  return times.sort((a, b) => a - b);
}

for (const c of CASES) {
  const t = run(c);
  const us = (ms: number) => `${(ms * 1000).toFixed(1)} µs`;
  console.log(
    `${c.name.padEnd(40)} p50 ${us(percentile(t, 50))}  p99 ${us(percentile(t, 99))}  max ${us(t[t.length - 1])}  (${t.length} moves)`,
  );
}
