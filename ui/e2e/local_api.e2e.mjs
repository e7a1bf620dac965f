// The local control API end to end: the real program with the local API switched on in its
// preferences and the simulated rig connected through the page; a script's requests over
// real HTTP reach the rig (rig-sim logs the frames it receives) and show in the page. Home
// Assistant through a real MQTT broker shares the program start (home_assistant_steps.mjs).
// Usage: node e2e/local_api.e2e.mjs <debugging port> <artifacts> <preferences.json> <rig-sim log>
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { homeAssistantSteps } from "./home_assistant_steps.mjs";
import {
  appPage,
  attach,
  check,
  connectRig,
  hasText,
  receivedFrames as framesIn,
  simLogLength,
  until,
} from "./window.mjs";

const [port, artifacts, prefsPath, simLog] = process.argv.slice(2);
const API = "http://127.0.0.1:8787";

async function getState() {
  const res = await fetch(`${API}/state`);
  return { status: res.status, body: await res.json() };
}

async function post(body) {
  const res = await fetch(`${API}/command`, {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify(body),
  });
  return { status: res.status, body: await res.json() };
}

const receivedFrames = (from) => framesIn(simLog, from);
const logLength = () => simLogLength(simLog);

const browser = await attach(port);
try {
  const page = await appPage(browser);
  await connectRig(page, "Trovik E2E");
  await homeAssistantSteps(page, { artifacts, simLog, prefsPath });

  // The token is made at start and kept in the preferences, readable by the user only.
  const token = await until("the local token", async () => {
    return JSON.parse(readFileSync(prefsPath, "utf8")).local_api_token;
  });
  check(/^ltv_[A-HJ-NP-Za-km-z2-9]{24}$/.test(token), "a local token is stored");

  const online = await until("the rig online in GET /state", async () => {
    const { status, body } = await getState();
    return status === 200 && body.online && body.state?.connected && body.state.profile >= 1
      ? body
      : undefined;
  });
  check(online.remote_enabled === true && typeof online.updated_at === "string", "GET /state");
  const profile = online.state.profile;

  const wrong = await post({ token: "ltv_wrong", action: "start", args: {} });
  check(
    wrong.status === 401 && wrong.body.error === "bad or missing local token",
    "a wrong token answers 401",
  );

  let mark = logLength();
  const set = await post({ token, action: "set_temperature", args: { temp: 420 } });
  check(set.status === 200 && set.body.ok === true, "set_temperature 420 is accepted");
  const b3 = `B3 08 0${profile} 01 A4 00 D7 B3`;
  await until(`rig-sim receiving ${b3}`, async () =>
    receivedFrames(mark).some((f) => f.join(" ") === b3),
  );
  check(true, `the rig got ${b3} (profile ${profile}: 420 °F, 215 °C)`);
  await hasText(page, "Local set to 420°F");
  check(true, "the page shows the activity notice");
  await page.screenshot({ path: join(artifacts, "local-api-notice.png") });

  const refused = await post({ token, action: "set_temperature", args: { temp: 420.5 } });
  check(
    refused.status === 200 &&
      refused.body.ok === false &&
      refused.body.error === "temp must be a whole number from 300 to 650",
    "a refusal is a 200 with ok false and its sentence",
  );

  mark = logLength();
  const start = await post({ token, action: "start", args: {} });
  check(start.status === 200 && start.body.ok === true, "start is accepted");
  await until("rig-sim receiving a B9 with the heat flag", async () =>
    receivedFrames(mark).some((f) => f[0] === "B9" && f[10] === "AA"),
  );
  check(true, "the rig got a B9 with the heat flag");
  await until("the snapshot to show heating", async () => (await getState()).body.state?.heating);

  const locked = await post({ token, action: "set_profile", args: { profile: 2 } });
  check(
    locked.body.ok === false &&
      locked.body.error ===
        "The rig is firing. Temps, modes, curves, hold time and profile are locked until the session ends.",
    "settings are locked while heating",
  );
  const stop = await post({ token, action: "stop", args: {} });
  check(stop.body.ok === true, "stop is accepted");
} finally {
  await browser.disconnect();
}
