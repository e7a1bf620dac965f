// Remote control from anywhere, in two real windows against the local backend, as a person
// would: program A turns Social on, shows its recovery code, makes a key in the "Advanced"
// tab with cloud control on; outside software (fetch, as curl would) sends a command to the
// backend's rig-api with that key and rig-sim logs the frame, the window shows the notice
// with the key's name and the command list says "Done". The realtime socket is then cut and
// the next command still arrives. Program B signs in to the same account with the code; of
// the commands sent while both listen, each runs exactly once, on one of the two rigs.
// Settings sync: A turns it on and Advanced Stealth with it; B has Advanced Stealth on after
// leaving the Social view. With every secret set, A saves its diagnostics from Settings and
// the file holds none of them. Last, B changes a privacy switch and deletes the account; the
// backend's rows follow.
// Usage: node e2e/remote_control.e2e.mjs <port A> <rig-sim log A> <port B> <rig-sim log B>
//        <artifacts> <backend URL> <socket cutter pid> <service key>
import { join } from "node:path";
import {
  appPage,
  attach,
  byRole,
  check,
  clickButton,
  connectRig,
  hasText,
  layoutScreenshots,
  overlayGone,
  pause,
  press,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";
import { stealthCameDown, turnOnSettingsSync, turnOnStealth } from "./settings_sync.mjs";
import { diagnosticsSteps } from "./diagnostics_steps.mjs";
import { connectBroker, startBroker } from "./home_assistant_steps.mjs";

const [portA, logA, portB, logB, artifacts, backendUrl, cutterPid, serviceKey] =
  process.argv.slice(2);
const CODE = /[2-9A-HJKMNP-Z]{5}(?:-[2-9A-HJKMNP-Z]{5}){3}/;
const KEY = /trv_[A-Za-z0-9]{32}/;

// The target temperatures of the B3 frames rig-sim received after line `from`.
const targets = (simLog, from) =>
  receivedFrames(simLog, from)
    .filter((f) => f[0] === "B3")
    .map((f) => Number.parseInt(f[3], 16) * 256 + Number.parseInt(f[4], 16));

async function command(key, temp) {
  const response = await fetch(`${backendUrl}/functions/v1/rig-api/v1/command`, {
    method: "POST",
    headers: { Authorization: `Bearer ${key}`, "Content-Type": "application/json" },
    body: JSON.stringify({ action: "set_temperature", args: { temp } }),
  });
  return { status: response.status, body: await response.json() };
}

// The profile rows as the backend's owner sees them.
async function profiles() {
  const response = await fetch(`${backendUrl}/rest/v1/profiles?select=id,show_on_global`, {
    headers: { apikey: serviceKey, Authorization: `Bearer ${serviceKey}` },
  });
  return response.json();
}

const bodyText = (page) => page.evaluate(() => document.body.innerText);

const PORT_TAKEN =
  "Another program is using 127.0.0.1:8787; the local API is off until it is free.";

// Signed in with a rig connected, the program asks once whether the rig is the user's.
async function answerClaim(page, answer) {
  await byRole(page, "dialog", "Is this your rig?");
  await clickButton(page, answer);
}

async function openSocial(page) {
  await clickButton(page, "Social");
  await until("the Social view", async () =>
    /Off by default|Leaderboard/.test(await bodyText(page)),
  );
}

async function openAdvancedTab(page) {
  await press(await byRole(page, "tab", "Profile"));
  await press(await byRole(page, "tab", "Advanced"));
  await hasText(page, "Not for most people");
}

// Acknowledges the warning and switches cloud control on.
async function allowCloud(page) {
  await press(
    await byRole(page, "checkbox", "I understand, and I'm responsible for what my keys do"),
  );
  const cloud = await byRole(page, "switch", "Cloud");
  await until("the cloud switch enabled", () => cloud.evaluate((e) => !e.disabled));
  await press(cloud);
  await until("cloud control on", () =>
    cloud.evaluate((e) => e.getAttribute("aria-checked") === "true"),
  );
}

const browserA = await attach(portA);
const browserB = await attach(portB);
try {
  const a = await appPage(browserA);
  await connectRig(a, "Trovik E2E");
  await overlayGone(a);

  // Social on: an account is made and its recovery code shown once.
  await openSocial(a);
  await layoutScreenshots(a, artifacts, "social-gate");
  await clickButton(a, "Turn on Social");
  await hasText(a, "Save this code");
  const code = (await bodyText(a)).match(CODE)?.[0];
  check(Boolean(code), `the new recovery code is shown (${code})`);
  await a.screenshot({ path: join(artifacts, "social-recovery-code.png") });
  await clickButton(a, "I've saved it");

  // A key in the "Advanced" tab, with cloud control on.
  await openAdvancedTab(a);
  await allowCloud(a);
  const name = await byRole(a, "textbox", "Key name");
  await name.type("E2E script");
  await clickButton(a, "Make key");
  await hasText(a, "Copy it now, it won't be shown again.");
  const key = (await bodyText(a)).match(KEY)?.[0];
  check(Boolean(key), "the new key is shown once");
  check(!(await bodyText(a)).includes(PORT_TAKEN), "program A, which holds 8787, has no warning");
  await layoutScreenshots(a, artifacts, "remote-fresh-key");

  // Leaving Social turns the community features on for the automation hub, which then
  // listens. A command from outside reaches the rig, and the caller gets the snapshot back.
  await clickButton(a, "Back to controller");
  await answerClaim(a, "No");
  await pause(1500);
  let from = simLogLength(logA);
  const first = await command(key, 420);
  check(
    first.status === 200 && first.body.ok === true && first.body.result?.target_temp === 420,
    `rig-api answers with the snapshot (${first.status} ${JSON.stringify(first.body).slice(0, 120)})`,
  );
  await until("rig-sim's B3 for 420 °F", async () => targets(logA, from).includes(420));
  check(true, "rig-sim received the 420 °F target frame");
  await hasText(a, "E2E script");
  await a.screenshot({ path: join(artifacts, "remote-notice.png") });
  await openSocial(a);
  await openAdvancedTab(a);
  await clickButton(a, "Refresh");
  await until("the command listed as Done", async () => (await bodyText(a)).includes("Done"));
  check(true, 'the command list shows "Done"');
  await a.screenshot({ path: join(artifacts, "remote-commands.png") });
  await clickButton(a, "Back to controller");

  // The realtime socket drops; the program rejoins and the next command still runs.
  process.kill(Number(cutterPid), "SIGUSR1");
  await pause(300);
  from = simLogLength(logA);
  const after = await command(key, 430);
  check(
    after.body.ok === true,
    `a command after the socket drop runs (${JSON.stringify(after.body).slice(0, 80)})`,
  );
  await until("rig-sim's B3 for 430 °F", async () => targets(logA, from).includes(430));

  // Settings sync: A keeps its app settings on the account and turns Advanced Stealth on.
  await openSocial(a);
  await turnOnSettingsSync(a, artifacts, backendUrl, serviceKey);
  await clickButton(a, "Back to controller");
  await turnOnStealth(a, backendUrl, serviceKey);

  // Every secret set (account session and recovery code, a remote key, the local token, the
  // broker's password): the diagnostics file A saves holds none of them.
  const broker = await startBroker();
  try {
    await connectBroker(a, broker);
    await diagnosticsSteps(a, {
      artifacts,
      display: process.env.E2E_DISPLAY,
      configFolder: process.env.E2E_CONFIG_A,
      stateFolder: process.env.E2E_STATE_A,
      secrets: [code, key, broker.password],
    });
  } finally {
    await broker.close();
  }

  // Program B signs in with the same code and listens too.
  const b = await appPage(browserB);
  await connectRig(b, "Trovik E2E B");
  await overlayGone(b);
  await openSocial(b);
  await clickButton(b, "I already have a recovery code");
  const field = await byRole(b, "textbox", "Recovery code");
  await field.type(code.toLowerCase().replaceAll("-", " "));
  await clickButton(b, "Sign in");
  await until("B signed in", async () => (await bodyText(b)).includes("Leaderboard"));
  check(true, "the same code signs program B in to the same account");
  await openAdvancedTab(b);
  // A holds 127.0.0.1:8787, so B's local API is off, and B's window says so where the local
  // API is.
  await hasText(b, PORT_TAKEN);
  await b.evaluate((text) => {
    const notes = [...document.querySelectorAll("[role=status]")];
    notes.find((e) => e.textContent === text)?.scrollIntoView({ block: "center" });
  }, PORT_TAKEN);
  await b.screenshot({ path: join(artifacts, "local-api-port-taken.png") });
  check(true, "program B says another program holds the local API's port");
  await allowCloud(b);
  await clickButton(b, "Back to controller");
  await answerClaim(b, "No");
  await pause(1500);
  await stealthCameDown(b, artifacts);

  // Six commands while both listen: each runs once, on exactly one rig.
  const fromA = simLogLength(logA);
  const fromB = simLogLength(logB);
  const temps = [400, 405, 410, 415, 425, 435];
  const answers = await Promise.all(temps.map((t) => command(key, t)));
  check(
    answers.every((r) => r.body.ok === true),
    `every command ran (${answers.map((r) => r.status).join(" ")})`,
  );
  await pause(1000);
  const ranA = targets(logA, fromA).filter((t) => temps.includes(t));
  const ranB = targets(logB, fromB).filter((t) => temps.includes(t));
  const ran = [...ranA, ...ranB].sort((x, y) => x - y);
  check(
    JSON.stringify(ran) === JSON.stringify(temps),
    `each command ran exactly once (A ${ranA.join(",")}; B ${ranB.join(",")})`,
  );

  // Privacy round trip and deletion from B.
  await openSocial(b);
  await press(await byRole(b, "tab", "Profile"));
  await press(await byRole(b, "tab", "Account"));
  const global = await byRole(b, "switch", "Show me on the global leaderboard");
  await press(global);
  await until("show_on_global stored", async () => (await profiles())[0]?.show_on_global === true);
  check(true, "a privacy switch reaches the profile row");
  await layoutScreenshots(b, artifacts, "social-account");
  await clickButton(b, "Delete my account");
  await clickButton(b, "Yes, delete everything");
  await hasText(b, "Off by default");
  await until("the account's rows gone", async () => (await profiles()).length === 0);
  check(true, "deleting the account removes its profile row and returns to the gate");
} catch (e) {
  for (const [browser, name] of [
    [browserA, "a"],
    [browserB, "b"],
  ]) {
    const page = await appPage(browser).catch(() => null);
    await page?.screenshot({ path: join(artifacts, `remote-control-failed-${name}.png`) });
  }
  throw e;
} finally {
  await browserA.disconnect();
  await browserB.disconnect();
}
