// Attaching to the real program's window through the web engine's remote debugging port,
// and the few page actions the end-to-end tests and the start-up benchmark share.
import { readFileSync } from "node:fs";
import puppeteer from "puppeteer-core";

export const LIMIT = 20_000;

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

export function check(ok, what) {
  if (!ok) throw new Error(`e2e: ${what}`);
  console.log(`ok - ${what}`);
}

// The debugging port opens a moment after the program starts; try for at most 30 s.
export async function attach(port, pollMs = 250) {
  const until = Date.now() + 30_000;
  for (;;) {
    try {
      return await puppeteer.connect({
        browserURL: `http://127.0.0.1:${port}`,
        defaultViewport: null,
      });
    } catch (e) {
      if (Date.now() > until) throw e;
      await pause(pollMs);
    }
  }
}

// The program's page once it is loaded from the program's own origin.
export async function appPage(browser, pollMs = 250) {
  const until = Date.now() + LIMIT;
  for (;;) {
    const page = (await browser.pages()).find((p) => p.url().startsWith("trovik://ui/"));
    if (page) return page;
    if (Date.now() > until) throw new Error("e2e: the page never loaded");
    await pause(pollMs);
  }
}

export const hasText = (page, text) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: LIMIT }, text);

// Scrolls the control to the middle of its scroll area first, as a person would bring it
// out from under the navigation bar, waits until it stands still (a sheet slides in) and
// nothing covers it (a view or sheet on its way out would take the click), then clicks it.
export async function press(handle) {
  await handle.evaluate((e) => e.scrollIntoView({ block: "center" }));
  await until("the control still and in front", () =>
    handle.evaluate(async (e) => {
      const before = e.getBoundingClientRect();
      await new Promise((r) => setTimeout(r, 50));
      const r = e.getBoundingClientRect();
      if (r.x !== before.x || r.y !== before.y) return false;
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit !== null && (hit === e || e.contains(hit));
    }),
  );
  await handle.click();
}

export async function clickButton(page, label) {
  const button = await page.waitForSelector(`::-p-aria(${label}[role="button"])`, {
    timeout: LIMIT,
  });
  await press(button);
}

// The chooser's row for the rig called `name`, once the chooser lists it.
export const chooserRow = (page, name) =>
  page.waitForSelector(`.chooser-row ::-p-text(${name})`, { timeout: LIMIT });

// Presses "Switch 2", picks the rig called `name` and waits for its live readout.
export async function connectRig(page, name) {
  await clickButton(page, "Switch 2");
  await (await chooserRow(page, name)).click();
  await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
}

// Polls `probe` every 100 ms until it yields something truthy (at most LIMIT).
export async function until(what, probe) {
  const end = Date.now() + LIMIT;
  for (;;) {
    const value = await probe().catch(() => undefined);
    if (value) return value;
    if (Date.now() > end) throw new Error(`e2e: timed out waiting for ${what}`);
    await pause(100);
  }
}

// rig-sim's log: the number of lines so far, and the frames it received after line `from`,
// each as an array of upper-case hex bytes.
export const simLogLength = (simLog) => readFileSync(simLog, "utf8").split("\n").length - 1;
export function receivedFrames(simLog, from = 0) {
  return readFileSync(simLog, "utf8")
    .split("\n")
    .slice(from)
    .filter((l) => l.startsWith("rx "))
    .map((l) => l.split(" ").slice(2));
}

// Waits until the loading overlay is gone.
export const overlayGone = (page) =>
  page.waitForFunction(() => !document.querySelector('[aria-busy="true"]'), { timeout: LIMIT });

// The controller ready to use: the rig called `name` connected and the loading overlay gone,
// in a window of `size` ({width, height}) when given.
export async function connectReady(page, name, size) {
  if (size) await page.setViewport(size);
  await connectRig(page, name);
  await overlayGone(page);
}

// The element with this role and accessible name, once it is there.
export const byRole = (page, role, name) =>
  page.waitForSelector(`::-p-aria([name="${name}"][role="${role}"])`, { timeout: LIMIT });

// The window sizes of the shell's layout modes.
export const LAYOUTS = [
  ["wide", 1280, 800],
  ["grid", 700, 600],
  ["row", 900, 480],
  ["narrow136", 520, 500],
  ["narrow108", 420, 520],
  ["portrait", 360, 640],
];

// A screenshot of the page per layout mode (`<name>-<mode>.png`), each checked for sideways
// scrolling of the page; `show` runs after each resize (to scroll a part into view, say).
// The window's own size is back afterwards.
export async function layoutScreenshots(page, artifacts, name, show = async () => {}) {
  for (const [mode, width, height] of LAYOUTS) {
    await page.setViewport({ width, height });
    await pause(300);
    await show();
    const sideways = await page.evaluate(
      () => document.scrollingElement.scrollWidth > window.innerWidth,
    );
    check(!sideways, `${name} ${mode} ${width}×${height}: no sideways scrolling`);
    await page.screenshot({ path: `${artifacts}/${name}-${mode}.png` });
  }
  await page.setViewport(null);
  await pause(300);
}

// The controls inside `scope` (the controller's "main", or the Social view's layer) that, once
// focused (which scrolls them into view), sit under something else at their centre: the
// header or the navigation bar, say. Each starts from the top of the page and of the scope.
export const coveredWhenFocused = (page, scope = "main") =>
  page.evaluate((scope) => {
    const covered = [];
    const root = document.querySelector(scope);
    const controls = root
      ? root.querySelectorAll("button, input, select, textarea, a[href], [tabindex]")
      : [];
    for (const el of controls) {
      if (el.disabled || el.tabIndex < 0 || el.getClientRects().length === 0) continue;
      window.scrollTo(0, 0);
      root.scrollTop = 0;
      el.focus();
      const r = el.getBoundingClientRect();
      const x = Math.min(Math.max(r.left + r.width / 2, 0), window.innerWidth - 1);
      const y = Math.min(Math.max(r.top + r.height / 2, 0), window.innerHeight - 1);
      const hit = document.elementFromPoint(x, y);
      if (!hit || !(el === hit || el.contains(hit) || hit.contains(el)))
        covered.push(el.getAttribute("aria-label") || el.textContent.trim() || el.tagName);
    }
    document.activeElement?.blur();
    window.scrollTo(0, 0);
    if (root) root.scrollTop = 0;
    return covered;
  }, scope);
