// Measures, in the program's window, how long a rig status report takes to show: rig-sim
// is told to send one A9 report at a time (control line `report`), each with a new chamber
// temperature, at a steady rate. The page notes, on its own clock (performance.now()):
//   arrival - the host's message carrying the rig:patch reaches the page's web channel
//             transport (before the page parses it);
//   commit  - the temperature readout's DOM changed (MutationObserver, after React's commit);
//   painted - the frame that shows it was drawn: the next requestAnimationFrame, then a
//             message posted from it, which runs once that frame's style, layout and paint
//             are done on the page's main thread.
// The script also notes when it wrote the control line (wall clock, compared with the
// page's performance.timeOrigin + now), which bounds rig-sim → D-Bus → host → page → paint.
// Usage: node bench/page/report_paint.mjs <debugging port> <rig-sim log> <rig-sim control
//        pipe> <reports> <reports per second>
import { openSync, readFileSync, writeSync } from "node:fs";
import {
  appPage,
  attach,
  connectRig,
  overlayGone,
  pause,
  until,
} from "../../ui/e2e/window.mjs";

const [port, simLog, control, count = "600", rate = "20"] =
  process.argv.slice(2);
const ADDRESS = "0A:1B:2C:3D:4E:5F";
const REPORTS = Number(count);
const wall = () => performance.timeOrigin + performance.now();

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await page.setViewport({ width: 1280, height: 900 });
  await connectRig(page, "Bench Rig");
  await overlayGone(page);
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

  await page.evaluate(() => {
    const b = { arrivals: [], commits: [], origin: performance.timeOrigin };
    window.__bench = b;
    const transport = window.qt.webChannelTransport;
    const deliver = transport.onmessage;
    transport.onmessage = function (message) {
      const data = typeof message.data === "string" ? message.data : "";
      if (data.includes("rig:patch"))
        b.arrivals.push({ at: performance.now(), data });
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
    }).observe(readout, {
      subtree: true,
      childList: true,
      characterData: true,
    });
  });

  const sent = [];
  const gap = 1000 / Number(rate);
  const start = performance.now();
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
    const next = start + (i + 1) * gap;
    await pause(Math.max(0, next - performance.now()));
  }
  await pause(1000);
  const b = await page.evaluate(() => window.__bench);

  // Pair each report with the patch that carried its temperature and the readout change.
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
  const rows = { work: [], render: [], paint: [], wire: [] };
  let a = 0;
  let c = 0;
  let missed = 0;
  for (const s of sent) {
    const ai = ahead(arrivals, a, (x) => x.tempF === s.tempF);
    const ci = ahead(b.commits, c, (x) => x.text.startsWith(String(s.tempF)));
    if (ai < 0 || ci < 0 || !b.commits[ci].painted) {
      missed++;
      continue;
    }
    const commit = b.commits[ci];
    rows.work.push(commit.at - arrivals[ai].at);
    rows.render.push(commit.painted - commit.raf);
    rows.paint.push(commit.painted - arrivals[ai].at);
    rows.wire.push(b.origin + commit.painted - s.at);
    a = ai + 1;
    c = ci + 1;
  }
  const stats = (xs) => {
    const v = [...xs].sort((x, y) => x - y);
    const q = (p) => v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
    return `p50 ${q(0.5).toFixed(2)}  p99 ${q(0.99).toFixed(2)}  max ${v[v.length - 1].toFixed(2)} ms`;
  };
  console.log(
    `reports sent ${sent.length} at ${rate}/s, measured ${rows.paint.length}, unmatched ${missed}`,
  );
  console.log(
    `patch arrival in page -> readout DOM changed:  ${stats(rows.work)}`,
  );
  console.log(
    `next frame's rAF -> its paint done:           ${stats(rows.render)}`,
  );
  console.log(
    `patch arrival in page -> frame painted:        ${stats(rows.paint)}`,
  );
  console.log(
    `control line to rig-sim -> frame painted:      ${stats(rows.wire)}`,
  );
} finally {
  await browser.disconnect();
}
