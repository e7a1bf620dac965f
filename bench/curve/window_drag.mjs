// Pointer moves of a node drag in the curve editor, in the program's window, measured with
// the page's performance timeline (a DevTools trace of the page's main thread). Each move goes
// through the web engine's real input path (puppeteer → DevTools Input.dispatchMouseEvent),
// about one per display frame as a 60 Hz pointer sends them. trace_moves.mjs says which
// tasks count for a move; the wait for the display frame in between is idle and not counted.
// Tracing itself slows the page a little, so the figures are on the high side.
// Usage: node bench/curve/window_drag.mjs <debugging port> <moves> [trace file]
import {
  appPage,
  attach,
  clickButton,
  connectRig,
  overlayGone,
  pause,
  until,
} from "../../ui/e2e/window.mjs";
import { readFileSync } from "node:fs";
import { perMove } from "./trace_moves.mjs";

const [port, count = "400", traceFile = "/tmp/curve-drag-trace.json"] =
  process.argv.slice(2);
const MOVES = Number(count);

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await page.setViewport({ width: 1280, height: 900 });
  await connectRig(page, "Bench Rig");
  await overlayGone(page);
  await clickButton(page, "Custom");
  await clickButton(page, "Custom curve");
  await until("the graph", () =>
    page.evaluate(() => /Plot max: \d+s/.test(document.body.innerText)),
  );
  await page.$eval('svg[aria-label="Curve graph"]', (el) =>
    el.scrollIntoView({ block: "center" }),
  );
  await pause(800); // the panel scrolls smoothly into view
  const node = await page.evaluate(() => {
    const nodes = document.querySelectorAll(
      'svg[aria-label="Curve graph"] g[data-node]',
    );
    const r = nodes[1].lastElementChild.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });

  // Node 2 dragged along a zigzag, up to 40 px up and back and a little sideways.
  await page.mouse.move(node.x, node.y);
  await page.mouse.down();
  await pause(100);
  await page.tracing.start({
    path: traceFile,
    categories: ["devtools.timeline", "toplevel"],
  });
  for (let i = 1; i <= MOVES; i++) {
    const phase = i % 40;
    const dy = (phase < 20 ? phase : 40 - phase) * 2;
    await page.mouse.move(node.x + ((i % 7) - 3) * 2, node.y - dy);
    await pause(16);
  }
  await pause(200);
  await page.tracing.stop();
  await page.mouse.up();

  const rows = perMove(JSON.parse(readFileSync(traceFile, "utf8")).traceEvents);
  const stats = (xs) => {
    const v = [...xs].sort((x, y) => x - y);
    const q = (p) => v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
    return `p50 ${q(0.5).toFixed(2)}  p99 ${q(0.99).toFixed(2)}  max ${v[v.length - 1].toFixed(2)}`;
  };
  console.log(
    `pointer moves sent ${MOVES}, found in the trace with their frame ${rows.length}`,
  );
  console.log(
    "ms per move            thread time (CPU)                 wall time",
  );
  for (const part of ["handler", "input", "render", "frame", "total"])
    console.log(
      `${part.padEnd(8)}  ${stats(rows.map((r) => r.thread[part])).padEnd(36)}  ${stats(rows.map((r) => r.wall[part]))}`,
    );
} finally {
  await browser.disconnect();
}
