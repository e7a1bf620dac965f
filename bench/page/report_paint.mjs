// Measures, in the program's window, how long a rig status report takes to show: rig-sim
// is told to send one A9 report at a time (control line `report`), each with a new chamber
// temperature. The page notes, on its own clock (performance.now()):
//   arrival - the host's message carrying the rig:patch reaches the page's web channel
//             transport (before the page parses it);
//   commit  - the temperature readout's DOM changed (MutationObserver, after React's commit);
//   painted - the frame that shows it was drawn: the next requestAnimationFrame, then a
//             message posted from it, which runs once that frame's style, layout and paint
//             are done on the page's main thread.
// The script also notes when it wrote the control line (wall clock, compared with the
// page's performance.timeOrigin + now), which bounds rig-sim → D-Bus → host → page → paint.
//
// Reports go out in passes: "jitter" spaces them by a random gap between half and one and a
// half times the mean (as radio notifications come: unrelated to the display's frames),
// "fixed" by exactly the mean gap (which can lock onto the display's frame grid and land
// every report in the same place of a frame). Each pass records the page's performance
// trace and counts the reports not shown in the first frame that began after they reached
// the page (see first_frame.mjs): that frame is the budget's one frame.
// Usage: node bench/page/report_paint.mjs <debugging port> <rig-sim log> <rig-sim control
//        pipe> <reports per pass> <reports per second> <jitter|fixed|both> [trace folder]
import { openSync, readFileSync, writeSync } from "node:fs";
import {
  appPage,
  attach,
  connectReady,
  pause,
  until,
} from "../../ui/e2e/window.mjs";
import { firstFrameMisses } from "./first_frame.mjs";

const [
  port,
  simLog,
  control,
  count = "600",
  rate = "20",
  gaps = "both",
  traces = "/tmp",
] = process.argv.slice(2);
const ADDRESS = "0A:1B:2C:3D:4E:5F";
const REPORTS = Number(count);
const GAP = 1000 / Number(rate);
const wall = () => performance.timeOrigin + performance.now();
const TRACE_CATEGORIES = [
  "devtools.timeline",
  "disabled-by-default-devtools.timeline.frame",
];

// The page's hooks: the transport's message handler and an observer on the readout.
function installHooks() {
  const b = { arrivals: [], commits: [], origin: performance.timeOrigin };
  window.__bench = b;
  const transport = window.qt.webChannelTransport;
  const deliver = transport.onmessage;
  transport.onmessage = function (message) {
    const data = typeof message.data === "string" ? message.data : "";
    if (data.includes("rig:patch")) {
      b.arrivals.push({ at: performance.now(), data });
      console.timeStamp("report-arrival");
    }
    return deliver.call(this, message);
  };
  const readout = document.querySelector('[data-testid="temperature"]');
  new MutationObserver(() => {
    const c = {
      at: performance.now(),
      text: readout.textContent,
      raf: 0,
      painted: 0,
    };
    b.commits.push(c);
    requestAnimationFrame(() => {
      c.raf = performance.now();
      const ch = new MessageChannel();
      ch.port1.onmessage = () => (c.painted = performance.now());
      ch.port2.postMessage(0);
    });
  }).observe(readout, { subtree: true, childList: true, characterData: true });
}

function resetHooks() {
  window.__bench.arrivals = [];
  window.__bench.commits = [];
}

const nextGap = (kind) =>
  kind === "jitter" ? GAP * (0.5 + Math.random()) : GAP;

async function feed(pipe, template, kind) {
  const sent = [];
  let due = performance.now();
  for (let i = 0; i < REPORTS; i++) {
    const tempF = 300 + (i % 250);
    const frame = [...template];
    frame[10] = ((tempF >> 8) & 0xff)
      .toString(16)
      .padStart(2, "0")
      .toUpperCase();
    frame[11] = (tempF & 0xff).toString(16).padStart(2, "0").toUpperCase();
    sent.push({ tempF, at: wall() });
    writeSync(pipe, `report ${ADDRESS} ${frame.join(" ")}\n`);
    due += nextGap(kind);
    await pause(Math.max(0, due - performance.now()));
  }
  return sent;
}

// Pairs each report with the patch that carried its temperature and the readout change.
function pair(sent, b) {
  const patchTemp = (data) => {
    const m = data.match(/\\"temperature\\":(\d+)/);
    return m ? Number(m[1]) : null;
  };
  const arrivals = b.arrivals.map((a) => ({
    at: a.at,
    tempF: patchTemp(a.data),
  }));
  // Temperatures repeat every 250 reports, so a match is looked for a few entries ahead only.
  const ahead = (list, from, ok) => {
    for (let k = from; k < Math.min(list.length, from + 5); k++)
      if (ok(list[k])) return k;
    return -1;
  };
  const rows = [];
  let a = 0;
  let c = 0;
  for (const s of sent) {
    const ai = ahead(arrivals, a, (x) => x.tempF === s.tempF);
    const ci = ahead(b.commits, c, (x) => x.text.startsWith(String(s.tempF)));
    if (ai < 0 || ci < 0 || !b.commits[ci].painted) continue;
    const commit = b.commits[ci];
    rows.push({
      arrival: arrivals[ai].at,
      raf: commit.raf,
      work: commit.at - arrivals[ai].at,
      render: commit.painted - commit.raf,
      paint: commit.painted - arrivals[ai].at,
      wire: b.origin + commit.painted - s.at,
      host: b.origin + arrivals[ai].at - s.at,
    });
    a = ai + 1;
    c = ci + 1;
  }
  return rows;
}

function stats(xs) {
  const v = [...xs].sort((x, y) => x - y);
  const q = (p) => v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
  return `p50 ${q(0.5).toFixed(2)}  p99 ${q(0.99).toFixed(2)}  max ${v[v.length - 1].toFixed(2)} ms`;
}

async function pass(page, pipe, template, kind) {
  await page.evaluate(resetHooks);
  const file = `${traces}/report_paint-${kind}.json`;
  await page.tracing.start({ path: file, categories: TRACE_CATEGORIES });
  const sent = await feed(pipe, template, kind);
  await pause(1000);
  await page.tracing.stop();
  const b = await page.evaluate(() => window.__bench);
  const rows = pair(sent, b);
  const events = JSON.parse(readFileSync(file, "utf8")).traceEvents;
  const frames = firstFrameMisses(
    events,
    b.arrivals.map((x) => x.at),
    rows,
  );
  const col = (k) => rows.map((r) => r[k]);
  const line = (label, value) => console.log(`  ${label.padEnd(48)}${value}`);
  console.log(
    `${kind} gaps: reports sent ${sent.length} at ${rate}/s, measured ${rows.length}, unmatched ${sent.length - rows.length}`,
  );
  line("control line to rig-sim -> patch in page:", stats(col("host")));
  line("patch arrival in page -> readout DOM changed:", stats(col("work")));
  line("next frame's rAF -> its paint done:", stats(col("render")));
  line("patch arrival in page -> frame painted:", stats(col("paint")));
  line("control line to rig-sim -> frame painted:", stats(col("wire")));
  if (!frames.counted) {
    line("frames:", `no frames in the trace ${file}`);
    return;
  }
  line(
    "arrival -> begin of the frame that showed it:",
    stats(frames.frameWaits),
  );
  line(
    "shown later than the first frame after arrival:",
    `${frames.missed} of ${frames.counted} (trace ${file})`,
  );
}

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectReady(page, "Bench Rig", { width: 1280, height: 900 });
  // The rig's own status report is the template; only the temperature bytes change.
  const template = await until("a status report from rig-sim", async () =>
    readFileSync(simLog, "utf8")
      .split("\n")
      .filter((l) => l.startsWith(`tx ${ADDRESS} A9 `))
      .map((l) => l.split(" ").slice(2))
      .pop(),
  );
  const pipe = openSync(control, "w");
  writeSync(pipe, `mute ${ADDRESS}\n`);
  await pause(1000);
  await page.evaluate(installHooks);
  const kinds = gaps === "both" ? ["jitter", "fixed"] : [gaps];
  for (const kind of kinds) await pass(page, pipe, template, kind);
} finally {
  await browser.disconnect();
}
