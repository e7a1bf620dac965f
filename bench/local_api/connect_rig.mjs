// Connects the program's window to the simulated rig called <name> through its page.
// Usage: node bench/local_api/connect_rig.mjs <debugging port> <name>
import { appPage, attach, connectRig } from "../../ui/e2e/window.mjs";

const [port, name] = process.argv.slice(2);
const browser = await attach(port);
try {
  await connectRig(await appPage(browser), name);
} finally {
  await browser.disconnect();
}
