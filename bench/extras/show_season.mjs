// Reloads the program's page with a season forced through its `season` query member.
//   node bench/extras/show_season.mjs <debugging port> <christmas|halloween|none>
import { appPage, attach } from "../../ui/e2e/window.mjs";

const [port, season] = process.argv.slice(2);
const browser = await attach(port);
const page = await appPage(browser);
const url = new URL(page.url());
url.searchParams.set("season", season);
await page.goto(url.toString(), { waitUntil: "load" });
await browser.disconnect();
