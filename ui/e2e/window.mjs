// Attaching to the real program's window through the web engine's remote debugging port,
// and the few page actions the end-to-end tests and the start-up benchmark share.
import puppeteer from "puppeteer-core";

export const LIMIT = 20_000;

const pause = (ms) => new Promise((r) => setTimeout(r, ms));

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

export async function clickButton(page, label) {
  const button = await page.waitForSelector(`::-p-aria(${label}[role="button"])`, {
    timeout: LIMIT,
  });
  await button.click();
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
