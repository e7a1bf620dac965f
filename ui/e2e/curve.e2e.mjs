// The curve editor in the real window against rig-sim, with pointer events as a person
// drags: a node dragged up, the last node held at the right edge while "Plot max" grows and
// then settles, and "Apply to device" sending the curve frames to the rig.
// Phase "violation": a rig whose stored curve rises faster than it heats; the editor opens
// with orange nodes and the rate warning, and "Apply to device" stays disabled.
// Usage: node e2e/curve.e2e.mjs <debugging port> <artifacts> <rig-sim log> [drag|violation]
import { join } from "node:path";
import {
  appPage,
  attach,
  check,
  clickButton,
  connectReady,
  layoutScreenshots,
  pause,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

const [port, artifacts, simLog, phase = "drag"] = process.argv.slice(2);
const RATE_WARNING = "Transition too fast — the device can only heat 10°F/s and cool 3°F/s.";
const plotMax = (page) =>
  page.evaluate(() => {
    const m = document.body.innerText.match(/Plot max: (\d+)s/);
    return m ? Number(m[1]) : null;
  });
// The centre of node `i` on the screen.
const nodeAt = (page, i) =>
  page.evaluate((n) => {
    // The last circle of each node's group is the node itself (a selected one has a halo first).
    const all = [...document.querySelectorAll('svg[aria-label="Curve graph"] g[data-node]')];
    const r = all[n].lastElementChild.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, count: all.length };
  }, i);

// Profile 5 holds rig-sim's steep curve (400 °F at Start, 600 °F at 5 s, 590 °F at 10 s): its
// first segment rises 40 °F/s, the second falls 2 °F/s.
async function violation(page) {
  await connectReady(page, "Trovik E2E", { width: 1280, height: 900 });
  await clickButton(page, "5");
  await clickButton(page, "Custom curve");
  await until("the graph", async () => (await plotMax(page)) !== null);
  await until("the rig's curve", async () =>
    (await page.$$eval('[aria-label^="Point "]', (els) => els.length)) === 3 ? true : null,
  );
  const warning = await page.$eval('[role="alert"]', (el) => el.textContent).catch(() => null);
  check(warning === RATE_WARNING, `the rate warning shows (${warning})`);
  const fills = await page.$$eval('svg[aria-label="Curve graph"] g[data-node]', (gs) =>
    gs.map((g) => getComputedStyle(g.lastElementChild).fill),
  );
  const orange = "rgb(251, 146, 60)";
  check(
    fills[0] === orange && fills[1] === orange && fills[2] !== orange,
    `the two nodes of the steep segment are orange, the third is not (${fills.join(" | ")})`,
  );
  const apply = await page.waitForSelector('::-p-aria([name="Apply to device"][role="button"])');
  const state = await apply.evaluate((el) => ({ disabled: el.disabled, title: el.title }));
  check(
    state.disabled && state.title === "Fix rate violations before applying",
    '"Apply to device" is disabled with "Fix rate violations before applying"',
  );
  const showEditor = async () => {
    await page.$eval('svg[aria-label="Curve graph"]', (el) =>
      el.closest("section").scrollIntoView({ block: "start" }),
    );
    await pause(600); // the panel scrolls smoothly into view
  };
  await showEditor();
  await page.screenshot({ path: join(artifacts, "curve-editor-rate-violation.png") });
  await layoutScreenshots(page, artifacts, "curve-editor-rate-violation", showEditor);
}

// A node dragged, the last node held at the right edge, and the curve applied.
async function drag(page) {
  await connectReady(page, "Trovik E2E", { width: 1280, height: 900 });
  await clickButton(page, "Custom");
  await clickButton(page, "Custom curve");
  await until("the graph", async () => (await plotMax(page)) !== null);
  const graph = await page.$eval('svg[aria-label="Curve graph"]', (el) => {
    const r = el.getBoundingClientRect();
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
  });

  // Node 2 dragged up: the point list follows.
  const listBefore = await page.$eval('[aria-label^="Point 2:"]', (el) => el.ariaLabel);
  const second = await nodeAt(page, 1);
  await page.mouse.move(second.x, second.y);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(second.x, second.y - i * 6);
  await page.mouse.up();
  const listAfter = await page.$eval('[aria-label^="Point 2:"]', (el) => el.ariaLabel);
  check(listAfter !== listBefore, `dragging node 2 up changes it (${listBefore} → ${listAfter})`);

  // The last node held at the right edge: the plot's span grows, then settles on release.
  const startSpan = await plotMax(page);
  const lastIndex = (await nodeAt(page, 0)).count - 1;
  const last = await nodeAt(page, lastIndex);
  await page.mouse.move(last.x, last.y);
  await page.mouse.down();
  await page.mouse.move(graph.right - 2, last.y, { steps: 5 });
  const grown = [];
  for (let i = 0; i < 6; i++) {
    await pause(400);
    await page.mouse.move(graph.right - 1 - (i % 2), last.y);
    grown.push(await plotMax(page));
  }
  await page.screenshot({ path: join(artifacts, "curve-editor-dragging.png") });
  await page.mouse.up();
  check(
    grown[grown.length - 1] > startSpan && grown[grown.length - 1] <= 90,
    `"Plot max" grows while the node is held at the edge (${startSpan} → ${grown.join(", ")})`,
  );
  await pause(1500);
  const settled = await plotMax(page);
  check(settled <= 90, `after release the span settles (${settled}s)`);
  await page.screenshot({ path: join(artifacts, "curve-editor.png") });

  // Apply: the rig receives the curve frames.
  const from = simLogLength(simLog);
  const apply = await page.waitForSelector('::-p-aria([name="Apply to device"][role="button"])');
  await apply.evaluate((el) => el.scrollIntoView({ block: "center" }));
  await apply.click();
  const ba = await until("the BA curve frame", async () =>
    receivedFrames(simLog, from).find((f) => f[0] === "BA"),
  );
  // Each point: °F (2 bytes), °C (2 bytes), seconds; unused points are zero.
  const bytes = ba.map((h) => Number.parseInt(h, 16));
  const sent = [];
  for (let at = 3; at + 5 <= bytes.length - 1; at += 5) {
    const tempF = (bytes[at] << 8) + bytes[at + 1];
    if (tempF > 0) sent.push(`${tempF}@${bytes[at + 4]}`);
  }
  const shown = await page.$$eval('[aria-label^="Point "]', (els) =>
    els.map((el) => {
      const [, f, t] = el.ariaLabel.match(/(\d+)°F @ (\d+s|Start)/) ?? [];
      return `${f}@${t === "Start" ? 0 : Number.parseInt(t, 10)}`;
    }),
  );
  check(
    sent.join(" ") === shown.join(" "),
    `the rig receives the editor's curve (${sent.join(" ")})`,
  );
}

const browser = await attach(port);
try {
  const page = await appPage(browser);
  if (phase === "violation") await violation(page);
  else await drag(page);
} finally {
  await browser.disconnect();
}
