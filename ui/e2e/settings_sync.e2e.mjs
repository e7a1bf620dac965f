// Settings sync between two computers on one account, in two real windows against the local
// backend, as two people at two desks would. Run twice by tests/e2e/settings_sync.sh:
// - "before": A turns Social on and keeps its app settings on the account; B signs in with
//   A's recovery code. A turns the low battery warning off (and a notification switch on,
//   which is not synced) and quits at once, before its change could go up; B turns
//   Auto-connect on, which reaches the account.
// - "after" (A started again): A sends only its own change and takes B's, so the account, A
//   and B (after its next download) all have the warning off and Auto-connect on.
// Usage: node e2e/settings_sync.e2e.mjs before|after <port A> <pid A> <port B> <artifacts>
//        <backend URL> <service key>
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  hasText,
  pause,
  press,
  until,
} from "./window.mjs";
import { turnOnSettingsSync } from "./settings_sync.mjs";

const [phase, portA, pidA, portB, artifacts, backendUrl, serviceKey] = process.argv.slice(2);
const CODE = /[2-9A-HJKMNP-Z]{5}(?:-[2-9A-HJKMNP-Z]{5}){3}/;
const AUTO_CONNECT = "Auto connect (experimental)";
const LOW_BATTERY = "Low battery warning";

const bodyText = (page) => page.evaluate(() => document.body.innerText);
const checked = (handle) => handle.evaluate((e) => e.getAttribute("aria-checked") === "true");

// The account's settings row as the backend's owner sees it (null without one).
async function settingsRow() {
  const response = await fetch(
    `${backendUrl}/rest/v1/app_settings?select=auto_connect,low_battery_enabled`,
    { headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` } },
  );
  const rows = await response.json();
  return rows[0] ?? null;
}

async function openSocial(page) {
  await clickButton(page, "Social");
  await until("the Social view", async () =>
    /Off by default|Leaderboard/.test(await bodyText(page)),
  );
}

async function openSettings(page) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // the bottom sheet slides up for 0.24 s
}

async function closeSettings(page) {
  await page.keyboard.press("Escape");
  await pause(300);
}

// Flips a switch in the open Settings sheet and waits until it shows `on`.
async function flip(page, name, on) {
  const handle = await byRole(page, "switch", name);
  await press(handle);
  await until(`${name} ${on ? "on" : "off"}`, async () => (await checked(handle)) === on);
}

async function switchStates(page) {
  await openSettings(page);
  const states = {
    autoConnect: await checked(await byRole(page, "switch", AUTO_CONNECT)),
    lowBattery: await checked(await byRole(page, "switch", LOW_BATTERY)),
  };
  return states;
}

const alive = (pid) => {
  try {
    process.kill(Number(pid), 0);
    return true;
  } catch {
    return false;
  }
};

async function before(a, b) {
  // A: an account, with its app settings kept on it.
  await openSocial(a);
  await clickButton(a, "Turn on Social");
  await hasText(a, "Save this code");
  const code = (await bodyText(a)).match(CODE)?.[0];
  check(Boolean(code), "A's recovery code is shown");
  await clickButton(a, "I've saved it");
  await turnOnSettingsSync(a, artifacts, backendUrl, serviceKey);
  await clickButton(a, "Back to controller");

  // B: the same account, signed in with A's code; leaving Social downloads the row.
  await openSocial(b);
  await clickButton(b, "I already have a recovery code");
  const field = await byRole(b, "textbox", "Recovery code");
  await field.type(code);
  await clickButton(b, "Sign in");
  await until("B signed in", async () => (await bodyText(b)).includes("Leaderboard"));
  await clickButton(b, "Back to controller");
  await pause(1000);

  // A: the warning off and a notification switch on, then A quits within the quiet time.
  await openSettings(a);
  await flip(a, "Notify when ready", true);
  await flip(a, LOW_BATTERY, false);
  await pause(300); // the host has stored it; its upload would follow 1.5 s after the change
  process.kill(Number(pidA), "SIGTERM");
  await until("program A ended", async () => !alive(pidA));
  const untouched = await settingsRow();
  check(
    untouched?.low_battery_enabled === true,
    "A's change did not reach the account before A quit",
  );

  // B: Auto-connect on reaches the account.
  await openSettings(b);
  await flip(b, AUTO_CONNECT, true);
  await closeSettings(b);
  await closeSettings(b);
  await until(
    "auto_connect on the account",
    async () => (await settingsRow())?.auto_connect === true,
  );
  check(true, "B's Auto-connect reached the account");
}

async function after(a, b) {
  await until("A's change and B's both on the account", async () => {
    const row = await settingsRow();
    return row?.auto_connect === true && row?.low_battery_enabled === false;
  });
  check(true, "the account has A's change and B's after A started again");
  await until("A took B's Auto-connect", async () => {
    const states = await switchStates(a);
    await closeSettings(a);
    return states.autoConnect && !states.lowBattery;
  });
  await openSettings(a);
  await a.screenshot({ path: join(artifacts, "settings-sync-two-computers-a.png") });
  await closeSettings(a);
  check(true, "A has B's Auto-connect and kept its own warning switch");

  // B's next download (leaving the Social view) brings A's change.
  await openSocial(b);
  await clickButton(b, "Back to controller");
  await until("B took A's warning switch", async () => {
    const states = await switchStates(b);
    await closeSettings(b);
    return states.autoConnect && !states.lowBattery;
  });
  await openSettings(b);
  await b.screenshot({ path: join(artifacts, "settings-sync-two-computers-b.png") });
  check(true, "B has A's warning switch and kept its Auto-connect");
}

const browserA = await attach(portA);
const browserB = await attach(portB);
try {
  const a = await appPage(browserA);
  const b = await appPage(browserB);
  await (phase === "before" ? before(a, b) : after(a, b));
} catch (e) {
  for (const [browser, name] of [
    [browserA, "a"],
    [browserB, "b"],
  ]) {
    const page = await appPage(browser).catch(() => null);
    await page?.screenshot({ path: join(artifacts, `settings-sync-failed-${phase}-${name}.png`) });
  }
  throw e;
} finally {
  await browserA.disconnect().catch(() => undefined);
  await browserB.disconnect();
}
