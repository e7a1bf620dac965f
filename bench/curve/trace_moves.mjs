// Splits a performance trace of the page into the main-thread work each pointer move causes.
// Chromium dispatches pointer moves at the start of a display frame, so one move costs:
//   input  - the task that dispatched the pointermove: the graph's handler (`handler`: the
//            editor model's bounds and drag step, React's state update, and the style and
//            layout that reading the graph's position forces), then that frame's
//            animation-frame callbacks, paint and compositing;
//   render - the tasks after it up to the next frame: React's scheduled render and commit of
//            the new curve into the SVG;
//   frame  - the next frame's task, which styles, lays out and paints the new curve.
// Each is counted with its wall time (dur) and its thread time (tdur: the CPU the page's
// main thread got, so other processes on a busy machine do not add to it).
//   perMove(traceEvents) → [{ wall: {handler, input, render, frame, total}, thread: {…} }] (ms)
const TASK = "ThreadControllerImpl::RunTask";
const isMove = (e) =>
  e.name === "EventDispatch" && e.args?.data?.type === "pointermove";

export function perMove(events) {
  const first = events.find((e) => e.ph === "X" && isMove(e));
  if (!first) return [];
  const onMain = events
    .filter((e) => e.ph === "X" && e.pid === first.pid && e.tid === first.tid)
    .sort((a, b) => a.ts - b.ts);
  const tasks = onMain
    .filter((e) => e.name === TASK)
    .map((t) => ({
      ts: t.ts,
      end: t.ts + t.dur,
      dur: t.dur,
      tdur: t.tdur ?? t.dur,
    }));
  // Mark each task by what ran inside it.
  let k = 0;
  for (const e of onMain) {
    while (k < tasks.length && tasks[k].end < e.ts) k++;
    const t = tasks[k];
    if (!t || e.ts < t.ts) continue;
    if (isMove(e)) t.move = { dur: e.dur, tdur: e.tdur ?? e.dur };
    else if (e.name === "Paint") t.paints = true;
  }
  const rows = [];
  for (let i = 0; i < tasks.length; i++) {
    if (!tasks[i].move) continue;
    const render = { dur: 0, tdur: 0 };
    let frame = null;
    for (let j = i + 1; j < tasks.length && !tasks[j].move; j++) {
      if (tasks[j].paints) {
        frame = tasks[j];
        break;
      }
      render.dur += tasks[j].dur;
      render.tdur += tasks[j].tdur;
    }
    if (!frame) continue;
    const ms = (f) => ({
      handler: tasks[i].move[f] / 1000,
      input: tasks[i][f] / 1000,
      render: render[f] / 1000,
      frame: frame[f] / 1000,
      total: (tasks[i][f] + render[f] + frame[f]) / 1000,
    });
    rows.push({ wall: ms("dur"), thread: ms("tdur") });
  }
  return rows;
}
