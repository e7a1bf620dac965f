// Reloads the program's page with a season forced through its `season` query member, and
// any further `name=value` query members given (e.g. `firstbat=15`).
//   node bench/extras/show_season.mjs <debugging port> <christmas|halloween|none> [name=value…]
import { appPage, attach } from "../../ui/e2e/window.mjs";

const [port, season, ...members] = process.argv.slice(2);
const browser = await attach(port);
const page = await appPage(browser);
const url = new URL(page.url());
url.searchParams.set("season", season);
for (const m of members) {
  const [name, value] = m.split("=");
  url.searchParams.set(name, value);
}
await page.goto(url.toString(), { waitUntil: "load" });
await browser.disconnect();
