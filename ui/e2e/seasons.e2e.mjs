// The seasonal looks of the connected window: the page reloaded with a forced season shows
// its decorations (document classes "hw" and "xm"); screenshots of both.
// Usage: node e2e/seasons.e2e.mjs <debugging port> <artifacts> [rig-sim log]
import { join } from "node:path";
import { appPage, attach, check, connectRig, LIMIT, overlayGone, pause } from "./window.mjs";

const [port, artifacts] = process.argv.slice(2);

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await page.setViewport({ width: 1280, height: 800 });
  await connectRig(page, "Trovik E2E");
  await overlayGone(page);
  const base = page.url().split("?")[0];
  for (const [season, cls] of [
    ["halloween", "hw"],
    ["christmas", "xm"],
  ]) {
    await page.goto(`${base}?season=${season}`);
    await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
    await pause(1500);
    const has = await page.evaluate((c) => document.documentElement.classList.contains(c), cls);
    check(has, `${season}: the document carries "${cls}"`);
    await page.screenshot({ path: join(artifacts, `season-${season}.png`) });
  }
} finally {
  await browser.disconnect();
}
