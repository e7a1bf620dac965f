// Drives the real program's window: the connect screen, the device chooser on rig-sim,
// the live readout, disconnecting, and a cancelled chooser with its error toast.
// Usage: node e2e/connect_flow.e2e.mjs <remote debugging port> <artifacts folder>
import puppeteer from "puppeteer-core";
import { join } from "node:path";

const [port, artifacts] = process.argv.slice(2);
const LIMIT = 20_000;

function check(ok, what) {
  if (!ok) throw new Error(`e2e: ${what}`);
  console.log(`ok - ${what}`);
}

// The debugging port opens a moment after the program starts; try for at most 30 s.
async function attach() {
  const until = Date.now() + 30_000;
  for (;;) {
    try {
      return await puppeteer.connect({
        browserURL: `http://127.0.0.1:${port}`,
        defaultViewport: null,
      });
    } catch (e) {
      if (Date.now() > until) throw e;
      await new Promise((r) => setTimeout(r, 250));
    }
  }
}

async function appPage(browser) {
  const until = Date.now() + LIMIT;
  for (;;) {
    const page = (await browser.pages()).find((p) => p.url().startsWith("trovik://ui/"));
    if (page) return page;
    if (Date.now() > until) throw new Error("e2e: the page never loaded");
    await new Promise((r) => setTimeout(r, 250));
  }
}

const hasText = (page, text) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: LIMIT }, text);

async function clickButton(page, label) {
  const button = await page.waitForSelector(`::-p-aria(${label}[role="button"])`, {
    timeout: LIMIT,
  });
  await button.click();
}

const readTemperature = (page) =>
  page.$eval('[data-testid="temperature"]', (el) => Number.parseInt(el.textContent, 10));

const browser = await attach();
try {
  const page = await appPage(browser);
  await hasText(page, "Connect your Switch");

  const look = await page.evaluate(() => ({
    title: document.title,
    theme: document.querySelector('meta[name="theme-color"]')?.getAttribute("content"),
    background: getComputedStyle(document.body).backgroundColor,
    scheme: getComputedStyle(document.documentElement).colorScheme,
    size: [window.innerWidth, window.innerHeight],
    secure: window.isSecureContext,
  }));
  // Loading a face succeeds only when its file comes from the program's own origin.
  const fonts = await page.evaluate(async () => {
    const loaded = async (font) =>
      (await document.fonts.load(font)).some((f) => f.status === "loaded");
    return {
      inter: await loaded('16px "Inter Variable"'),
      mono:
        (await loaded('500 16px "JetBrains Mono"')) && (await loaded('700 16px "JetBrains Mono"')),
    };
  });
  check(look.title === "Trovik's Dr Dabber Switch Controller", "document title");
  check(look.theme === "#a855f7", "theme colour");
  check(look.background === "rgb(14, 16, 22)", "dark background");
  check(look.scheme === "dark", "dark colour scheme");
  check(look.size[0] === 460 && look.size[1] === 900, `first start at 460 × 900 (${look.size})`);
  check(look.secure, "the page's origin is a secure context");
  check(fonts.inter && fonts.mono, "Inter and JetBrains Mono come from inside the program");
  await page.screenshot({ path: join(artifacts, "connect-screen.png") });

  // Switch 2: the chooser lists the simulated rig; picking it connects.
  await clickButton(page, "Switch 2");
  await hasText(page, "Available devices");
  await hasText(page, "Trovik E2E");
  check(true, "the chooser lists the simulated rig");
  await page.screenshot({ path: join(artifacts, "device-chooser.png") });
  const row = await page.waitForSelector(".chooser-row ::-p-text(Trovik E2E)", { timeout: LIMIT });
  await row.click();
  await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
  check(
    !(await page.evaluate(() => document.body.innerText.includes("Available devices"))),
    "the chooser closed after the pick",
  );

  // Heat, and watch the chamber temperature move with the rig's reports.
  const before = await readTemperature(page);
  await clickButton(page, "Fire");
  await page.waitForFunction(
    (t) =>
      Number.parseInt(document.querySelector('[data-testid="temperature"]').textContent, 10) !== t,
    { timeout: LIMIT },
    before,
  );
  const after = await readTemperature(page);
  check(after !== before, `live temperature changed (${before}°F → ${after}°F)`);
  const battery = await page.$eval('[data-testid="battery"]', (el) => el.textContent);
  check(/\d+%/.test(battery), `battery shown (${battery})`);
  await page.screenshot({ path: join(artifacts, "connected.png") });
  await clickButton(page, "Stop");

  // Disconnect returns to the connect screen.
  await clickButton(page, "Disconnect");
  await hasText(page, "Connect your Switch");
  check(true, "disconnect returns to the connect screen");

  // Switch Go finds no Switch Go rig; Escape cancels and the toast explains.
  await clickButton(page, "Switch Go");
  await hasText(page, "Available devices");
  await page.keyboard.press("Escape");
  await hasText(page, "Failed to connect. Make sure the device is on and nearby.");
  check(true, "a cancelled chooser shows the connect failure");
  await page.screenshot({ path: join(artifacts, "connect-failed.png") });
} finally {
  await browser.disconnect();
}
