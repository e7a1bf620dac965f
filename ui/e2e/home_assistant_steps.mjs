// Home Assistant through MQTT, end to end: Debian's broker on a free loopback port that takes
// only the user in its password file; the program pointed at it through Settings by role and
// accessible name; the discovery configs and state read, and commands published, with the
// broker's own clients; a retained "ON" that never starts a session, at the first connect or
// after a broker restart; "Let Home Assistant start sessions" off and on; a wrong password's
// sentence in Settings; a broker that speaks TLS only, with the certificate the test run made
// (E2E_TLS_CERT and E2E_TLS_KEY; the program trusts it through SSL_CERT_FILE); and the device
// leaving Home Assistant when the switch goes off.
import { execFile, execFileSync, spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir, userInfo } from "node:os";
import { join } from "node:path";
import {
  byRole,
  check,
  clickButton,
  hasText,
  layoutScreenshots,
  LIMIT,
  pause,
  press,
  receivedFrames,
  simLogLength,
  until,
} from "./window.mjs";

// Home Assistant's entities as the program announces them: component and count.
const COMPONENTS = { sensor: 2, binary_sensor: 2, number: 2, select: 3, switch: 1, button: 1 };
const CONFIG_COUNT = Object.values(COMPONENTS).reduce((a, b) => a + b);
const SECTION = "Home Assistant (MQTT)";

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

const accepts = (port) =>
  new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    socket.once("connect", () => resolve(socket.end() && true));
    socket.once("error", () => resolve(false));
  });

// The broker keeps what is retained across a restart (saved when it stops), as a broker
// installed for Home Assistant does. With `tls` ({cert, key}) it speaks TLS only.
export async function startBroker({ tls = null } = {}) {
  const dir = mkdtempSync(join(tmpdir(), "trovik-mqtt-"));
  const port = await freePort();
  const user = "homeassistant";
  const password = randomBytes(12).toString("base64url");
  execFileSync("mosquitto_passwd", ["-c", "-b", join(dir, "passwd"), user, password]);
  const conf = join(dir, "mosquitto.conf");
  writeFileSync(
    conf,
    [
      `listener ${port} 127.0.0.1`,
      ...(tls ? [`certfile ${tls.cert}`, `keyfile ${tls.key}`] : []),
      "allow_anonymous false",
      `password_file ${join(dir, "passwd")}`,
      "persistence true",
      `persistence_location ${dir}/`,
      // Run as root, the broker would change to its own account, which cannot read this folder.
      `user ${userInfo().username}`,
      "",
    ].join("\n"),
  );
  const program = existsSync("/usr/sbin/mosquitto") ? "/usr/sbin/mosquitto" : "mosquitto";
  let process = null;
  const broker = {
    port,
    user,
    password,
    tls,
    async start() {
      process = spawn(program, ["-c", conf], { stdio: "ignore" });
      await until("the broker to listen", () => accepts(port));
    },
    async stop() {
      if (!process || process.exitCode !== null) return;
      const exited = new Promise((r) => process.once("exit", r));
      process.kill("SIGTERM");
      await exited;
    },
    async close() {
      await broker.stop();
      rmSync(dir, { recursive: true, force: true });
    },
  };
  await broker.start();
  return broker;
}

const clientArgs = (broker) => [
  "-h",
  broker.tls ? "localhost" : "127.0.0.1",
  "-p",
  String(broker.port),
  "-u",
  broker.user,
  "-P",
  broker.password,
  ...(broker.tls ? ["--cafile", broker.tls.cert] : []),
];

const publish = (broker, topic, payload, { retain = false } = {}) =>
  execFileSync("mosquitto_pub", [
    ...clientArgs(broker),
    "-q",
    "1",
    "-t",
    topic,
    ...(payload === "" ? ["-n"] : ["-m", payload]),
    ...(retain ? ["-r"] : []),
  ]);

// rig-sim's log of frames: a B9 with the heat flag starts a session.
const startFrames = (simLog, mark) =>
  receivedFrames(simLog, mark).filter((f) => f[0] === "B9" && f[10] === "AA");

// A target command as Home Assistant sends it, and rig-sim receiving its frame: whatever
// reached the command topics before it has been handled by then.
async function roundTrip(broker, commandTopic, simLog, temp) {
  const hex = (n) =>
    n
      .toString(16)
      .toUpperCase()
      .padStart(4, "0")
      .replace(/(..)(..)/, "$1 $2");
  const frame = `${hex(temp)} ${hex(Math.floor(((temp - 32) * 5) / 9))}`;
  const mark = simLogLength(simLog);
  publish(broker, commandTopic, String(temp));
  await until(`rig-sim receiving the ${temp} °F frame`, async () =>
    receivedFrames(simLog, mark).some((f) => f[0] === "B3" && f.slice(3, 7).join(" ") === frame),
  );
}

// Messages on `filter` as {topic, payload}: at most `count`, for at most `seconds`.
function subscribe(broker, filter, { count, seconds, retainedOnly = false }) {
  const args = [...clientArgs(broker), "-t", filter, "-F", "%t\t%p", "-C", String(count)];
  args.push("-W", String(seconds));
  if (retainedOnly) args.push("--retained-only");
  return new Promise((resolve) => {
    // A timeout ends the client with an error status; what it printed still counts.
    execFile("mosquitto_sub", args, (_, stdout) =>
      resolve(
        stdout
          .split("\n")
          .filter((l) => l.includes("\t"))
          .map((l) => {
            const tab = l.indexOf("\t");
            return { topic: l.slice(0, tab), payload: l.slice(tab + 1) };
          }),
      ),
    );
  });
}

const retainedConfigs = (broker) =>
  subscribe(broker, "homeassistant/+/+/+/config", {
    count: CONFIG_COUNT,
    seconds: 2,
    retainedOnly: true,
  });

function checkConfigs(configs) {
  check(configs.length === CONFIG_COUNT, `${CONFIG_COUNT} retained discovery configs`);
  const counted = {};
  for (const { topic } of configs) {
    const component = topic.split("/")[1];
    counted[component] = (counted[component] ?? 0) + 1;
  }
  check(
    JSON.stringify(counted, Object.keys(COMPONENTS)) === JSON.stringify(COMPONENTS),
    `the entities by component: ${JSON.stringify(counted)}`,
  );
  const parsed = configs.map(({ topic, payload }) => ({ topic, config: JSON.parse(payload) }));
  const ids = new Set(parsed.map(({ config }) => config.unique_id));
  check(ids.size === CONFIG_COUNT, "each entity has a unique id of its own");
  return parsed;
}

const statusLine = (page) =>
  page.$eval(`section[aria-label="${SECTION}"] [role="status"]`, (e) => e.textContent);

async function typeInto(page, name, text) {
  const box = await byRole(page, "textbox", name);
  await box.click({ clickCount: 3 });
  await page.keyboard.press("Backspace");
  if (text) await box.type(text);
}

async function save(page) {
  await clickButton(page, "Save and connect");
}

async function openSettings(page) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // a bottom sheet slides up for 0.24 s
}

async function closeSettings(page) {
  await page.keyboard.press("Escape");
  await page.waitForSelector('::-p-aria([name="Close settings"][role="button"])', {
    hidden: true,
    timeout: LIMIT,
  });
}

const isOn = async (page, name) =>
  (await (await byRole(page, "switch", name)).evaluate((e) => e.getAttribute("aria-checked"))) ===
  "true";

// Sets a switch of the section and waits until the host has it.
async function setSwitch(page, name, on) {
  if ((await isOn(page, name)) !== on) await press(await byRole(page, "switch", name));
  await until(`"${name}" ${on ? "on" : "off"}`, async () => (await isOn(page, name)) === on);
}

// Settings → "Home Assistant (MQTT)" turned on, with "Let Home Assistant start sessions", and
// saved against the broker, first with a wrong password, then the right one; screenshots of
// the rows in every layout mode.
async function connectThroughSettings(page, broker, artifacts) {
  await openSettings(page);
  await press(await byRole(page, "switch", "Show this rig in Home Assistant"));
  check(!(await isOn(page, START_SWITCH)), `"${START_SWITCH}" is off by default`);
  await setSwitch(page, START_SWITCH, true);

  await typeInto(page, "Broker address", "mqtt://127.0.0.1");
  await save(page);
  await hasText(page, 'Enter the address without "mqtt://" in front.');
  check(true, "an address with a scheme is refused with its sentence, at the box");

  await typeInto(page, "Broker address", "127.0.0.1");
  check(!(await isOn(page, "Use TLS")), "no TLS by default for a loopback broker");
  await typeInto(page, "Port", String(broker.port));
  await typeInto(page, "User name", broker.user);
  const password = await page.waitForSelector("::-p-aria(Password)", { timeout: LIMIT });
  await password.type("not-the-password");
  await save(page);
  const refused = await until("the refusal in Settings", async () => {
    const text = await statusLine(page);
    return /user name (or|and) password/i.test(text) ? text : undefined;
  });
  check(true, `a wrong password shows "${refused}"`);
  await (
    await byRole(page, "region", SECTION)
  ).screenshot({
    path: join(artifacts, "settings-home-assistant-refused.png"),
  });

  await password.type(broker.password);
  await save(page);
  await until("Connected in Settings", async () => (await statusLine(page)) === "Connected");
  check(true, 'with the right password Settings shows "Connected"');
  await hasText(page, "A password is saved. Type a new one to replace it.");
  check(
    (await password.evaluate((e) => e.value)) === "",
    "the saved password is not shown again, only that one is saved",
  );
  const section = await byRole(page, "region", SECTION);
  await layoutScreenshots(page, artifacts, "settings-home-assistant", () =>
    section.evaluate((e) => e.scrollIntoView({ block: "start" })),
  );
  await closeSettings(page);
}

const START_SWITCH = "Let Home Assistant start sessions";
const sessionConfigTopic = (node) => `homeassistant/switch/${node}/session/config`;

// Whether the broker keeps a session switch for the device.
async function sessionAnnounced(broker, node) {
  const kept = await subscribe(broker, sessionConfigTopic(node), {
    count: 1,
    seconds: 1,
    retainedOnly: true,
  });
  return kept.some(({ payload }) => payload !== "");
}

// "Let Home Assistant start sessions" off: no session switch, and "ON" starts nothing; on: the
// switch is back and "ON" starts a session, which "OFF" stops.
async function startSwitchSteps(page, broker, { node, sessionTopic, targetTopic, simLog }) {
  await openSettings(page);
  await setSwitch(page, START_SWITCH, false);
  await closeSettings(page);
  await until("the session switch gone from Home Assistant", async () =>
    !(await sessionAnnounced(broker, node)) ? true : undefined,
  );
  check(true, "with starting off, the session switch is not announced");
  let mark = simLogLength(simLog);
  publish(broker, sessionTopic, "ON");
  await roundTrip(broker, targetTopic, simLog, 430);
  check(startFrames(simLog, mark).length === 0, "with starting off, ON starts no session");

  await openSettings(page);
  await setSwitch(page, START_SWITCH, true);
  await closeSettings(page);
  await until("the session switch announced", async () =>
    (await sessionAnnounced(broker, node)) ? true : undefined,
  );
  mark = simLogLength(simLog);
  publish(broker, sessionTopic, "ON");
  await until("rig-sim receiving a B9 with the heat flag", async () =>
    startFrames(simLog, mark).length > 0 ? true : undefined,
  );
  await hasText(page, "Home Assistant started a session");
  check(true, "with starting on, ON starts a session");
  publish(broker, sessionTopic, "OFF");
  await hasText(page, "Home Assistant stopped the session");
  check(true, "OFF stops it");
}

// A broker that speaks TLS only, with the certificate this run made: Settings pointed at it by
// name with "Use TLS" on; then Home Assistant switched off, which takes the device away.
async function tlsSteps(page, prefsPath) {
  const tls = { cert: process.env.E2E_TLS_CERT, key: process.env.E2E_TLS_KEY };
  check(tls.cert && tls.key, "the run made a TLS certificate");
  const broker = await startBroker({ tls });
  try {
    await openSettings(page);
    await typeInto(page, "Broker address", "localhost");
    await setSwitch(page, "Use TLS", true);
    await typeInto(page, "Port", String(broker.port));
    await typeInto(page, "User name", broker.user);
    const password = await page.waitForSelector("::-p-aria(Password)", { timeout: LIMIT });
    await password.type(broker.password);
    await save(page);
    await until("Connected over TLS", async () => (await statusLine(page)) === "Connected");
    check(true, 'over TLS to "localhost" with the test certificate Settings shows "Connected"');
    check(JSON.parse(readFileSync(prefsPath, "utf8")).switch2_mqtt_tls === "1", "TLS is stored");
    checkConfigs(await retainedConfigs(broker));
    check(true, "the discovery configs arrived over TLS");

    await press(await byRole(page, "switch", "Show this rig in Home Assistant"));
    await until("Home Assistant off", async () =>
      !(await page.$('::-p-aria([name="Broker address"])')) ? true : undefined,
    );
    await closeSettings(page);
    const left = await until("the device gone from the broker", async () => {
      const kept = (await retainedConfigs(broker)).filter(({ payload }) => payload !== "");
      return kept.length === 0 ? true : undefined;
    });
    check(left, "switched off, every discovery config is gone from the broker");
    const availability = await subscribe(broker, "trovik/+/availability", {
      count: 1,
      seconds: 2,
      retainedOnly: true,
    });
    check(availability[0]?.payload === "offline", "and the device is offline");
  } finally {
    await broker.close();
  }
}

// Settings → "Home Assistant (MQTT)" on and saved against `broker` with its password, until
// Settings shows "Connected"; the sheet is closed again.
export async function connectBroker(page, broker) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500);
  await press(await byRole(page, "switch", "Show this rig in Home Assistant"));
  await typeInto(page, "Broker address", "127.0.0.1");
  await typeInto(page, "Port", String(broker.port));
  await typeInto(page, "User name", broker.user);
  const password = await page.waitForSelector("::-p-aria(Password)", { timeout: LIMIT });
  await password.type(broker.password);
  await save(page);
  await until("Connected in Settings", async () => (await statusLine(page)) === "Connected");
  await page.keyboard.press("Escape");
  await page.waitForSelector('::-p-aria([name="Close settings"][role="button"])', {
    hidden: true,
    timeout: LIMIT,
  });
}

// The whole Home Assistant check against the connected rig "Trovik E2E". `prefsPath` is the
// program's preferences.json, which must never hold the password.
export async function homeAssistantSteps(page, { artifacts, simLog, prefsPath }) {
  const broker = await startBroker();
  try {
    const node = JSON.parse(readFileSync(prefsPath, "utf8")).home_assistant_node_id;
    check(/^trovik_[0-9a-f]{8}$/.test(node ?? ""), "the program has its node id");
    const sessionTopic = `trovik/${node}/set/session`;
    // An "ON" kept on the broker before the program ever connects, as an automation that
    // publishes with retain leaves it.
    publish(broker, sessionTopic, "ON", { retain: true });
    const mark = simLogLength(simLog);

    await connectThroughSettings(page, broker, artifacts);
    check(
      !readFileSync(prefsPath, "utf8").includes(broker.password),
      "the preferences never hold the broker password",
    );

    const configs = checkConfigs(await retainedConfigs(broker));
    const target = configs.find(({ topic }) =>
      /^homeassistant\/number\/[^/]+\/target_temp\//.test(topic),
    );
    check(target && target.config.min === 300 && target.config.max === 650, "target: 300–650");
    const { command_topic: commandTopic, state_topic: stateTopic } = target.config;

    // A command as Home Assistant sends it: the rig gets the frame, the window the notice and
    // the state topic the new target.
    const states = subscribe(broker, stateTopic, { count: 20, seconds: 6 });
    await pause(300); // the subscription reaches the broker
    await roundTrip(broker, commandTopic, simLog, 420);
    check(true, "the rig got B3 … 01 A4 00 D7 (420 °F, 215 °C)");
    await hasText(page, "Home Assistant set to 420°F");
    check(true, 'the window shows "Home Assistant set to 420°F"');
    const published = (await states).map(({ payload }) => JSON.parse(payload));
    check(
      published.some((s) => s.target_temp === 420),
      "the state topic carries target_temp 420",
    );
    check(startFrames(simLog, mark).length === 0, "the retained ON started no session");

    // The broker restarts, still keeping the ON (but not the configs, cleared here first): the
    // program connects again, announces itself again, and still starts nothing.
    for (const { topic } of configs) publish(broker, topic, "", { retain: true });
    await broker.stop();
    await broker.start();
    const again = await until("the configs after the broker's restart", async () => {
      const found = (await retainedConfigs(broker)).filter(({ payload }) => payload !== "");
      return found.length === CONFIG_COUNT ? found : undefined;
    });
    checkConfigs(again);
    check(true, "after the broker's restart the configs are published again");
    await roundTrip(broker, commandTopic, simLog, 425);
    check(
      startFrames(simLog, mark).length === 0,
      "the retained ON started no session after the restart",
    );
    publish(broker, sessionTopic, "", { retain: true });

    await startSwitchSteps(page, broker, {
      node,
      sessionTopic,
      targetTopic: commandTopic,
      simLog,
    });
  } finally {
    await broker.close();
  }
  await tlsSteps(page, prefsPath);
}
