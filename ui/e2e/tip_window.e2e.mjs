// "Buy me a dab" opens the tipping widget in a window of its own (the program runs with a
// stand-in widget script): pressed here, then this waits until that window's page is up.
// Usage: node e2e/tip_window.e2e.mjs <debugging port>
import { appPage, attach, check, clickButton, until } from "./window.mjs";

const [port] = process.argv.slice(2);
const browser = await attach(port);
try {
  const page = await appPage(browser);
  await clickButton(page, "Buy me a dab");
  await until("the tipping window's page", async () =>
    browser.targets().find((t) => t.type() === "page" && !t.url().startsWith("trovik://")),
  );
  check(true, '"Buy me a dab" opens the tipping window');
} finally {
  await browser.disconnect();
}
