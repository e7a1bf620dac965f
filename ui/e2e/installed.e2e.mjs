// The installed package's program against the packaged rig simulator: the rig connects
// through the page, the local control API answers GET /state with it, and a screenshot shows
// the installed program.
// Usage: node e2e/installed.e2e.mjs <debugging port> <artifacts>
import { join } from "node:path";
import { appPage, attach, check, connectReady, until } from "./window.mjs";

const [port, artifacts] = process.argv.slice(2);

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectReady(page, "Trovik E2E");
  check(true, "the installed program connected the simulated rig");

  const state = await until("the rig online in GET /state", async () => {
    const res = await fetch("http://127.0.0.1:8787/state");
    const body = await res.json();
    return res.status === 200 && body.online && body.state?.connected ? body : undefined;
  });
  check(
    state.state.rig === "Switch 2",
    `GET /state: ${state.state.rig}, ${state.state.temperature} °F`,
  );
  await page.screenshot({ path: join(artifacts, "installed-program.png") });
} finally {
  await browser.disconnect();
}
