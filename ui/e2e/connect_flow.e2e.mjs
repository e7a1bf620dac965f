// Drives the real program's window: the connect screen, the device chooser on rig-sim,
// the live readout, disconnecting, and a cancelled chooser with its error toast.
// Usage: node e2e/connect_flow.e2e.mjs <remote debugging port> <artifacts folder>
import { join } from "node:path";
import { LIMIT, appPage, attach, check, chooserRow, clickButton, hasText } from "./window.mjs";

const [port, artifacts] = process.argv.slice(2);

const readTemperature = (page) =>
  page.$eval('[data-testid="temperature"]', (el) => Number.parseInt(el.textContent, 10));

const browser = await attach(port);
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
  const row = await chooserRow(page, "Trovik E2E");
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
