// Splits a performance trace of the page into the main-thread work each pointer move costs.
// A move counts, on the page's main thread:
//   the task that dispatched the pointermove, and every task after it up to and including
//   the first one that paints after the dispatch. Pointer moves are dispatched at the start
//   of a display frame, so when the page draws straight from the handler (as the editor now
//   does) that is the same task: the frame's style, layout and paint run right after the
//   handler. Idle time between tasks is not counted; whatever else ran in them is
//   (animation-frame callbacks, a timer), so the figure is on the high side.
//   `later` (not in the total): tasks that ran script after that frame and before the next
//   one. A page that renders after the handler (React's scheduled render of a state update)
//   shows the move only in the next frame, and that render shows up here; so do messages
//   from the host that happen to arrive then.
// Of that, by what ran (self time of the trace events inside the counted tasks):
//   handler - the pointermove's dispatch: the graph's handler (bounds and drag step of the
//             editor model, writing the new positions onto the elements);
//   script  - other script: animation-frame callbacks (span growth at the edge), React;
//   style   - style recalculation; layout - layout;
//   paint   - pre-paint, paint, layerising and the commit to the compositor;
//   total   - the whole counted task time: bounds + drag + redraw for the move.
//   later   - see above.
// Each with its wall time (dur) and its thread time (tdur: the CPU the page's main thread
// got, so other processes on a busy machine do not add to it).
//   perMove(traceEvents) → [{ wall: {handler, script, style, layout, paint, total}, thread }]
const TASK = "ThreadControllerImpl::RunTask";
const isMove = (e) =>
  e.name === "EventDispatch" && e.args?.data?.type === "pointermove";
const PART_OF = {
  FunctionCall: "script",
  FireAnimationFrame: "script",
  RunMicrotasks: "script",
  TimerFire: "script",
  UpdateLayoutTree: "style",
  Layout: "layout",
  PrePaint: "paint",
  Paint: "paint",
  Layerize: "paint",
  UpdateLayer: "paint",
  "PaintArtifactCompositor::Update": "paint",
  CompositeLayers: "paint",
  Commit: "paint",
};
const PARTS = [
  "handler",
  "script",
  "style",
  "layout",
  "paint",
  "total",
  "later",
];

const zero = () => Object.fromEntries(PARTS.map((p) => [p, 0]));

// The time per part of one task: the move's dispatch whole (with everything inside it), the
// other events by their self time.
function taskParts(task, inside) {
  const parts = { dur: zero(), tdur: zero() };
  const stack = [];
  let moveEnd = -1;
  for (const e of inside) {
    if (e.ts < moveEnd) continue;
    while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts)
      stack.pop();
    const move = isMove(e);
    if (move) moveEnd = e.ts + e.dur;
    for (const f of ["dur", "tdur"]) {
      const parent = stack.at(-1);
      if (parent && PART_OF[parent.name])
        parts[f][PART_OF[parent.name]] -= e[f] ?? e.dur;
      const part = move ? "handler" : PART_OF[e.name];
      if (part) parts[f][part] += e[f] ?? e.dur;
    }
    if (!move) stack.push(e);
  }
  parts.dur.total = task.dur;
  parts.dur.later = 0;
  parts.tdur.later = 0;
  parts.tdur.total = task.tdur ?? task.dur;
  return parts;
}

export function perMove(events) {
  const first = events.find((e) => e.ph === "X" && isMove(e));
  if (!first) return [];
  const onMain = events
    .filter((e) => e.ph === "X" && e.pid === first.pid && e.tid === first.tid)
    .sort((a, b) => a.ts - b.ts || b.dur - a.dur);
  const tasks = onMain
    .filter((e) => e.name === TASK)
    .map((t) => ({ task: t, inside: [] }));
  let k = 0;
  for (const e of onMain) {
    if (e.name === TASK) continue;
    while (k < tasks.length && tasks[k].task.ts + tasks[k].task.dur < e.ts) k++;
    const t = tasks[k];
    if (t && e.ts >= t.task.ts) t.inside.push(e);
  }
  const rows = [];
  for (let i = 0; i < tasks.length; i++) {
    const move = tasks[i].inside.find(isMove);
    if (!move) continue;
    const moveEnd = move.ts + move.dur;
    const paints = (t, after) =>
      t.inside.some((e) => e.name === "Paint" && e.ts >= after);
    const counted = [];
    let painted = false;
    for (let j = i; j < tasks.length && !painted; j++) {
      if (j > i && tasks[j].inside.some(isMove)) break;
      counted.push(tasks[j]);
      painted = paints(tasks[j], moveEnd);
    }
    if (!painted) continue;
    const row = { wall: zero(), thread: zero() };
    for (const t of counted) {
      const parts = taskParts(t.task, t.inside);
      for (const p of PARTS) {
        row.wall[p] += parts.dur[p] / 1000;
        row.thread[p] += parts.tdur[p] / 1000;
      }
    }
    // Script in the tasks after that frame, before the next one: not in the total.
    for (let j = i + counted.length; j < tasks.length; j++) {
      const t = tasks[j];
      if (t.inside.some(isMove) || paints(t, 0)) break;
      if (!t.inside.some((e) => e.name === "FunctionCall")) continue;
      row.wall.later += t.task.dur / 1000;
      row.thread.later += (t.task.tdur ?? t.task.dur) / 1000;
    }
    rows.push(row);
  }
  return rows;
}

export { PARTS };

// The main-thread time of every task that painted a frame (thread and wall, ms): for the
// reference of frames that change as little as possible.
export function perFrame(events) {
  const frame = events.find(
    (e) => e.ph === "X" && e.name === "FireAnimationFrame",
  );
  if (!frame) return [];
  const onMain = events.filter(
    (e) => e.ph === "X" && e.pid === frame.pid && e.tid === frame.tid,
  );
  const paints = onMain.filter((e) => e.name === "Paint").map((e) => e.ts);
  return onMain
    .filter(
      (t) =>
        t.name === TASK && paints.some((ts) => ts >= t.ts && ts < t.ts + t.dur),
    )
    .map((t) => ({
      thread: { total: (t.tdur ?? t.dur) / 1000 },
      wall: { total: t.dur / 1000 },
    }));
}
