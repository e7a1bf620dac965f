// The update offer in the real window: the program, started with its manifest address
// pointing at the local server of update.sh, shows the newer version; "Download" hands the
// package address to the system browser (seen in the program's log).
// Usage: node e2e/update.e2e.mjs <debugging port> <artifacts> <program log> <package address>
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { LIMIT, appPage, attach, check, clickButton, hasText, until } from "./window.mjs";

const [port, artifacts, appLog, packageUrl] = process.argv.slice(2);

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await page.waitForSelector('::-p-aria([name="Update available"][role="dialog"])', {
    timeout: LIMIT,
  });
  await hasText(page, "Version 1.5.0 is ready to install.");
  await hasText(page, "Faster heat-up.");
  await hasText(page, ".flatpak");
  check(true, "the dialog offers 1.5.0 with its notes and the .flatpak note");
  await page.screenshot({ path: join(artifacts, "update-dialog.png") });
  await clickButton(page, "Download");
  await until("the opener's log line", async () =>
    readFileSync(appLog, "utf8").includes(`update: opening the download ${packageUrl}`),
  );
  check(true, "Download opens the package address in the system browser");
} finally {
  await browser.disconnect();
}
