// Pointer moves of node drags in the curve editor, in the program's window, measured with the
// page's performance timeline (a DevTools trace of the page's main thread). Each move goes
// through the web engine's real input path (puppeteer → DevTools Input.dispatchMouseEvent),
// about one per display frame as a 60 Hz pointer sends them. Two drags: a middle node moved
// freely, then the last node held at the right edge, where the span also grows on every
// display frame. trace_moves.mjs says which tasks count for a move; the wait for the display
// frame in between is idle and not counted. Tracing itself slows the page a little, so the
// figures are on the high side.
// Usage: node bench/curve/window_drag.mjs <debugging port> <moves> [trace file base]
//   (traces go to <base>-drag.json and <base>-edge.json)
import {
  appPage,
  attach,
  clickButton,
  connectReady,
  pause,
  until,
} from "../../ui/e2e/window.mjs";
import { readFileSync } from "node:fs";
import { PARTS, perFrame, perMove } from "./trace_moves.mjs";

const [port, count = "400", traceBase = "/tmp/curve-drag-trace"] =
  process.argv.slice(2);
const MOVES = Number(count);
const GRAPH = 'svg[aria-label="Curve graph"]';

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectReady(page, "Bench Rig", { width: 1280, height: 900 });
  await clickButton(page, "Custom");
  await clickButton(page, "Custom curve");
  await until("the graph", () =>
    page.evaluate(() => /Plot max: \d+s/.test(document.body.innerText)),
  );
  await page.$eval(GRAPH, (el) => el.scrollIntoView({ block: "center" }));
  await pause(800); // the panel scrolls smoothly into view
  await clickButton(page, "+ Add point"); // three points: node 2 is a middle one
  await pause(300);

  // A free drag: node 2 along a zigzag, up to 40 px up and back and a little sideways.
  const middle = await nodeCentre(page, 1);
  const drag = await tracedMoves(
    page,
    middle,
    `${traceBase}-drag.json`,
    (i) => {
      const phase = i % 40;
      const dy = (phase < 20 ? phase : 40 - phase) * 2;
      return { x: middle.x + ((i % 7) - 3) * 2, y: middle.y - dy };
    },
  );
  // The last node held at the right edge: the span grows on every display frame meanwhile.
  const last = await nodeCentre(page, 2);
  const right = await page.$eval(
    GRAPH,
    (el) => el.getBoundingClientRect().right,
  );
  const edge = await tracedMoves(page, last, `${traceBase}-edge.json`, (i) => ({
    x: right - 2 - (i % 3),
    y: last.y - (i % 20),
  }));

  console.log(
    "Per pointer move: bounds + drag + redraw on the page's main thread, in ms (the task that\n" +
      "handled the move through the task that painted it; see bench/curve/trace_moves.mjs).",
  );
  const floor = await tracedFrames(page, `${traceBase}-floor.json`);
  report("free drag of a middle node", drag);
  report("last node held at the right edge (span growing every frame)", edge);
  console.log(
    "* not in TOTAL: script in tasks after the move's frame, before the next one (a render\n" +
      "  scheduled by the handler would show here; so do host messages that arrive then)",
  );
  console.log(
    "\nReference, no pointer: a display frame whose animation-frame callback only moves one\n" +
      "node (the page's own cost of a frame, everything else that runs on it included):",
  );
  console.log(
    `TOTAL     ${stats(floor.map((r) => r.thread.total)).padEnd(34)}  ${stats(floor.map((r) => r.wall.total))}`,
  );
} finally {
  await browser.disconnect();
}

// The centre of node `i` on the screen.
function nodeCentre(page, i) {
  return page.evaluate(
    (sel, n) => {
      const nodes = document.querySelectorAll(`${sel} g[data-node]`);
      const r = nodes[n].lastElementChild.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    },
    GRAPH,
    i,
  );
}

// Presses on `from`, sends MOVES pointer moves to `at(i)` about one per display frame while
// the page is traced, releases, and splits the trace per move.
async function tracedMoves(page, from, traceFile, at) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await pause(100);
  await page.tracing.start({
    path: traceFile,
    categories: ["devtools.timeline", "toplevel"],
  });
  for (let i = 1; i <= MOVES; i++) {
    const p = at(i);
    await page.mouse.move(p.x, p.y);
    await pause(16);
  }
  await pause(200);
  await page.tracing.stop();
  await page.mouse.up();
  await pause(500); // the span settles
  return perMove(JSON.parse(readFileSync(traceFile, "utf8")).traceEvents);
}

// MOVES display frames that each move node 2 by one attribute from an animation-frame
// callback, traced; the time of each task that painted.
async function tracedFrames(page, traceFile) {
  await page.tracing.start({
    path: traceFile,
    categories: ["devtools.timeline", "toplevel"],
  });
  await page.evaluate(
    (sel, frames) =>
      new Promise((done) => {
        const node = document.querySelectorAll(`${sel} g[data-node]`)[1]
          .lastElementChild;
        const y = Number(node.getAttribute("cy"));
        let n = 0;
        requestAnimationFrame(function tick() {
          node.setAttribute("cy", String(y - (n % 20)));
          if (++n < frames) requestAnimationFrame(tick);
          else done();
        });
      }),
    GRAPH,
    MOVES,
  );
  await pause(200);
  await page.tracing.stop();
  return perFrame(JSON.parse(readFileSync(traceFile, "utf8")).traceEvents);
}

function stats(xs) {
  const v = [...xs].sort((x, y) => x - y);
  const q = (p) => v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)];
  return `p50 ${q(0.5).toFixed(2)}  p99 ${q(0.99).toFixed(2)}  max ${v[v.length - 1].toFixed(2)}`;
}

function report(title, rows) {
  console.log(
    `\n${title}: moves sent ${MOVES}, found in the trace with their frame ${rows.length}`,
  );
  console.log("ms per move   thread time (CPU)                   wall time");
  for (const part of PARTS) {
    const name = { total: "TOTAL", later: "later*" }[part] ?? part;
    console.log(
      `${name.padEnd(8)}  ${stats(rows.map((r) => r.thread[part])).padEnd(34)}  ${stats(rows.map((r) => r.wall[part]))}`,
    );
  }
}
