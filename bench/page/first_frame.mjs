// From the page's performance trace: was each report shown in the first frame that began
// after it reached the page? The page marks each report's arrival with console.timeStamp
// ("report-arrival"); the renderer's compositor notes each frame it begins ("BeginFrame",
// stamped with the frame's time on the display's frame grid). A frame that starts while
// the compositor was idle carries the grid time just before it started, so a report is in
// time when the frame that painted it has a grid time no later than the first grid time
// after its arrival: it did not wait for a later frame of the grid.
//   firstFrameMisses(traceEvents, arrivals, reports) → { counted, missed, frameWaits }
//   arrivals: every report arrival the page saw, in order (to map its clock to the trace's);
//   reports:  [{ arrival, raf }] on the page's performance.now() clock, in arrival order,
//             raf being the animation-frame callback that painted the report;
//   frameWaits: how long after its arrival the frame that painted each report began (ms;
//             0 when that frame began at once).
export function firstFrameMisses(events, arrivals, reports) {
  const marks = events
    .filter(
      (e) =>
        e.name === "TimeStamp" && e.args?.data?.message === "report-arrival",
    )
    .sort((a, b) => a.ts - b.ts);
  const none = { counted: 0, missed: 0, frameWaits: [] };
  if (marks.length === 0 || marks.length !== arrivals.length) return none;
  // Trace time (µs) minus page time (ms → µs): one offset, the median of all marks.
  const offsets = marks
    .map((m, i) => m.ts - arrivals[i] * 1000)
    .sort((a, b) => a - b);
  const offset = offsets[Math.floor(offsets.length / 2)];
  const pid = marks[0].pid;
  const begins = events
    .filter((e) => e.name === "BeginFrame" && e.pid === pid)
    .map((e) => e.ts)
    .sort((a, b) => a - b);
  if (begins.length < 2) return none;
  // The grid's interval: the shortest step between frames, refined over the whole trace.
  const shortest = Math.min(
    ...begins
      .slice(1)
      .map((t, i) => t - begins[i])
      .filter((d) => d > 0),
  );
  const span = begins[begins.length - 1] - begins[0];
  const interval = span / Math.round(span / shortest);
  const gridAfter = (t) =>
    begins[0] + Math.ceil((t - begins[0]) / interval) * interval;
  let missed = 0;
  let counted = 0;
  const frameWaits = [];
  let k = 0;
  for (const r of reports) {
    const arrival = r.arrival * 1000 + offset;
    const raf = r.raf * 1000 + offset;
    // The frame that painted the report: the last one begun before its callback ran.
    while (k + 1 < begins.length && begins[k + 1] <= raf) k++;
    if (begins[k] > raf) continue;
    counted++;
    frameWaits.push(Math.max(0, begins[k] - arrival) / 1000);
    // A frame more than a tenth of a frame after the first grid time is a later one.
    if (begins[k] > gridAfter(arrival) + interval / 10) missed++;
  }
  return { counted, missed, frameWaits };
}
