// The seasonal looks of the connected window: the page reloaded with a forced season shows
// its decorations (document classes "hw" and "xm"); screenshots of both, the Halloween one
// with a bat on its way across. No decoration runs an endless animation (each would
// repaint the window on every display frame), and with reduced motion nothing moves.
// Usage: node e2e/seasons.e2e.mjs <debugging port> <artifacts> [rig-sim log]
import { join } from "node:path";
import { appPage, attach, check, connectReady, LIMIT, pause } from "./window.mjs";

const [port, artifacts] = process.argv.slice(2);

// Endless CSS animations and transitions running in the page.
const endless = (page) =>
  page.evaluate(
    () =>
      document
        .getAnimations()
        .filter((a) => a.playState === "running" && a.effect?.getTiming().iterations === Infinity)
        .length,
  );

// What the still decorations show: the bulbs', the sprites' and the cat's markup.
const decorations = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('[data-bulb], [data-sprite], [aria-label="Cat mascot"]')]
      .map((e) => e.outerHTML)
      .join("\n"),
  );

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectReady(page, "Trovik E2E", { width: 1280, height: 800 });
  const base = page.url().split("?")[0];
  for (const [season, cls, mover] of [
    ["halloween", "hw", "[data-bat]"],
    ["christmas", "xm", "[data-flake]"],
  ]) {
    // `firstbat=0`: a bat takes off at once, so the screenshot shows one crossing.
    await page.goto(`${base}?season=${season}&firstbat=0`);
    await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
    await pause(1500);
    const has = await page.evaluate((c) => document.documentElement.classList.contains(c), cls);
    check(has, `${season}: the document carries "${cls}"`);
    check((await endless(page)) === 0, `${season}: no endless animation runs`);
    // The checks below that nothing moves are worth something only if their selectors find
    // what moves and what stands still.
    check((await page.$$(mover)).length > 0, `${season}: ${mover} finds what moves`);
    await page.screenshot({ path: join(artifacts, `season-${season}.png`) });
    if (season === "christmas") {
      // A narrow window: the reindeer leaves the snow bank for the bar's hide toggle.
      await page.setViewport({ width: 420, height: 720 });
      await pause(500);
      const onToggle = await page.$$(
        '[aria-label="Hide the navigation bar"] [data-sprite="trovik-reindeer"]',
      );
      check(onToggle.length === 1, "christmas, narrow: the reindeer stands on the hide toggle");
      await page.screenshot({ path: join(artifacts, "season-christmas-narrow.png") });
      await page.setViewport({ width: 1280, height: 800 });
    }

    await page.emulateMediaFeatures([{ name: "prefers-reduced-motion", value: "reduce" }]);
    await page.reload();
    await page.waitForSelector('[data-testid="temperature"]', { timeout: LIMIT });
    await pause(500);
    const still = await decorations(page);
    check(still !== "", `${season} with reduced motion: the still decorations are found`);
    await pause(2500);
    const moving = await page.$$("[data-bat], [data-flake]");
    check(
      moving.length === 0 && (await decorations(page)) === still,
      `${season} with reduced motion: no bats or snow, and no decoration moves`,
    );
    await page.emulateMediaFeatures([]);
  }
} finally {
  await browser.disconnect();
}
