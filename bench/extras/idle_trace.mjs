// Records the page's performance timeline for a while, prints the frames per second the
// page's compositor drew, and sums what ran: timers (by the function that set them),
// animation frames, style, layout and paint, so the idle window's busy parts show. Run it against a program started as idle_cpu.sh starts it.
//   node bench/extras/idle_trace.mjs <debugging port> [seconds] [trace file]
import { readFileSync } from "node:fs";
import { appPage, attach, pause } from "../../ui/e2e/window.mjs";

const [port, seconds = "15", file = "/tmp/idle-trace.json"] =
  process.argv.slice(2);
const browser = await attach(port);
const page = await appPage(browser);
await page.tracing.start({
  path: file,
  categories: [
    "devtools.timeline",
    "disabled-by-default-devtools.timeline",
    "disabled-by-default-devtools.timeline.frame",
    "v8.execute",
    "toplevel",
  ],
});
await pause(Number(seconds) * 1000);
await page.tracing.stop();
await browser.disconnect();

const events = JSON.parse(readFileSync(file, "utf8")).traceEvents;
const sums = new Map();
const add = (key, dur) => {
  const s = sums.get(key) ?? { count: 0, ms: 0 };
  s.count += 1;
  s.ms += dur / 1000;
  sums.set(key, s);
};
for (const e of events) {
  if (e.ph !== "X") continue;
  const where = e.args?.data?.stackTrace?.[0] ?? e.args?.data;
  const at =
    where?.functionName || where?.url
      ? ` ${where.functionName ?? ""}@${(where.url ?? "").split("/").pop()}:${where.lineNumber ?? ""}`
      : "";
  if (
    [
      "TimerFire",
      "FireAnimationFrame",
      "FunctionCall",
      "EventDispatch",
    ].includes(e.name)
  )
    add(`${e.name}${at}`, e.dur ?? 0);
  else if (
    [
      "UpdateLayoutTree",
      "Layout",
      "Paint",
      "PrePaint",
      "Layerize",
      "UpdateLayer",
      "CompositeLayers",
      "RasterTask",
      "Commit",
    ].includes(e.name)
  )
    add(e.name, e.dur ?? 0);
}
// Every frame the compositor draws is one more repaint of the whole window by the host.
const drawn = events.filter((e) => e.name === "DrawFrame").length;
const mainFrames = events.filter(
  (e) => e.name === "BeginMainThreadFrame",
).length;
console.log(
  `frames drawn: ${drawn} in ${seconds} s (${(drawn / Number(seconds)).toFixed(2)} per second; ${mainFrames} main-thread frames)`,
);
const rows = [...sums].sort((a, b) => b[1].ms - a[1].ms);
for (const [k, v] of rows.slice(0, 40))
  console.log(
    `${v.ms.toFixed(1).padStart(8)} ms ${String(v.count).padStart(5)}×  ${k}`,
  );
