// The local control API end to end: the real program with the local API switched on in its
// preferences and the simulated rig connected through the page; a script's requests over
// real HTTP reach the rig (rig-sim logs the frames it receives) and show in the page. While
// the rig heats, the event stream and the stream overlay (in a bare web view standing in for
// a streaming program's browser source) follow rig-sim's reports. Home Assistant through a
// real MQTT broker shares the program start (home_assistant_steps.mjs).
// Usage: node e2e/local_api.e2e.mjs <debugging port> <artifacts> <preferences.json> <rig-sim log>
//        <the overlay viewer's debugging port>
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

const [port, artifacts, prefsPath, simLog, viewerPort] = process.argv.slice(2);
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

// GET /events read as a script would: each event's state object with the time it came.
function openEvents() {
  const abort = new AbortController();
  const stream = { head: undefined, events: [], close: () => abort.abort() };
  (async () => {
    const res = await fetch(`${API}/events`, { signal: abort.signal });
    stream.head = { status: res.status, type: res.headers.get("content-type") };
    let buffer = "";
    for await (const chunk of res.body.pipeThrough(new TextDecoderStream())) {
      buffer += chunk;
      for (let end = buffer.indexOf("\n\n"); end >= 0; end = buffer.indexOf("\n\n")) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        if (block.startsWith("data: "))
          stream.events.push({ at: Date.now(), body: JSON.parse(block.slice(6)) });
      }
    }
  })().catch((e) => {
    if (e.name !== "AbortError") stream.failure = e;
  });
  return stream;
}

// The stream overlay while the rig heats: its page, its texts and their screenshots.
async function checkOverlay(viewer, stream, profile) {
  const overlay = (await viewer.pages())[0];
  const requests = [];
  overlay.on("request", (r) => requests.push(r.url()));
  const temperature = () =>
    overlay.$eval('::-p-aria([name="Chamber temperature"][role="status"])', (e) => e.textContent);
  const texts = () => overlay.evaluate(() => document.body.innerText);

  const res = await overlay.goto(`${API}/overlay`);
  const headers = res.headers();
  check(
    res.status() === 200 && headers["content-type"] === "text/html; charset=utf-8",
    "GET /overlay is an HTML page",
  );
  check(
    /default-src 'none'/.test(headers["content-security-policy"]) &&
      /connect-src 'self'/.test(headers["content-security-policy"]),
    "the overlay may load nothing from another origin",
  );
  const first = await until("the overlay to show the chamber", async () =>
    /^\d+°F$/.test(await temperature()) ? await temperature() : undefined,
  );
  const name = stream.events.at(-1).body.state.profiles[profile]?.name || `Profile ${profile}`;
  await until(`the overlay to show target, countdown and "${name}"`, async () => {
    const t = await texts();
    return t.includes("Target 420°F") && /\b\d+:\d\d\b/.test(t) && t.includes(name);
  });
  const later = await until("the overlay to follow the heating chamber", async () => {
    const now = await temperature();
    return now !== first ? now : undefined;
  });
  const streamed = new Set(stream.events.map((e) => `${e.body.state?.temperature}°F`));
  check(
    streamed.has(first) && streamed.has(later),
    `the overlay follows the events (${first}, ${later})`,
  );
  await overlay.screenshot({ path: join(artifacts, "overlay-full.png"), omitBackground: true });

  await overlay.goto(`${API}/overlay?layout=compact`);
  await until("the compact overlay", async () => /^\d+°F$/.test(await temperature()));
  check(!(await texts()).includes("Target"), "the compact layout has no target label");
  await overlay.screenshot({ path: join(artifacts, "overlay-compact.png"), omitBackground: true });

  await overlay.goto(`${API}/overlay?unit=C`);
  await until("the overlay in °C", async () => /^\d+(\.5)?°C$/.test(await temperature()));
  check((await texts()).includes("Target 215.5°C"), "the overlay in °C: 420 °F is 215.5 °C");
  await overlay.screenshot({
    path: join(artifacts, "overlay-full-celsius.png"),
    omitBackground: true,
  });

  const outside = requests.filter((url) => !url.startsWith(`${API}/`));
  check(requests.length >= 6 && outside.length === 0, `no request beyond ${API} (${outside})`);
}

const receivedFrames = (from) => framesIn(simLog, from);
const logLength = () => simLogLength(simLog);

const browser = await attach(port);
const viewer = await attach(viewerPort);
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

  // The event stream while the chamber heats on rig-sim: the state at once, then its changes.
  const stream = openEvents();
  await until("events of two chamber temperatures while heating", async () => {
    const heating = stream.events.filter((e) => e.body.state?.heating);
    return new Set(heating.map((e) => e.body.state.temperature)).size >= 2;
  });
  check(
    stream.head.status === 200 && stream.head.type === "text/event-stream",
    "GET /events streams the state as it changes",
  );
  await checkOverlay(viewer, stream, profile);
  stream.close();
  const { events } = stream;
  const span = events.at(-1).at - events[0].at;
  check(
    !stream.failure && events.length <= span / 100 + 2,
    `${events.length} events in ${span} ms: at most ten a second`,
  );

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
  await viewer.disconnect();
}
