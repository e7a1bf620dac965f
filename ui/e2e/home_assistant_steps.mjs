// Home Assistant through MQTT, end to end: Debian's broker on a free loopback port that takes
// only the user in its password file; the program pointed at it through Settings by role and
// accessible name; the discovery configs and state read, and a command published, with the
// broker's own clients; a broker restart; a wrong password's sentence in Settings.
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

// The broker with persistence off, so a restart forgets what was retained: configs seen after
// it were published again.
export async function startBroker() {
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
      "allow_anonymous false",
      `password_file ${join(dir, "passwd")}`,
      "persistence false",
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
  "127.0.0.1",
  "-p",
  String(broker.port),
  "-u",
  broker.user,
  "-P",
  broker.password,
];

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

// Settings → "Home Assistant (MQTT)" turned on and saved against the broker, first with a wrong
// password, then the right one; screenshots of the rows in every layout mode.
async function connectThroughSettings(page, broker, artifacts) {
  await clickButton(page, "Settings");
  await byRole(page, "button", "Close settings");
  await pause(500); // a bottom sheet slides up for 0.24 s
  await press(await byRole(page, "switch", "Show this rig in Home Assistant"));

  await typeInto(page, "Broker address", "mqtt://127.0.0.1");
  await save(page);
  await hasText(page, 'Enter the address without "mqtt://" in front.');
  check(true, "an address with a scheme is refused with its sentence, at the box");

  await typeInto(page, "Broker address", "127.0.0.1");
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
  await page.keyboard.press("Escape");
  await page.waitForSelector('::-p-aria([name="Close settings"][role="button"])', {
    hidden: true,
    timeout: LIMIT,
  });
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
    const mark = simLogLength(simLog);
    execFileSync("mosquitto_pub", [...clientArgs(broker), "-t", commandTopic, "-m", "420"]);
    await until("rig-sim receiving the 420 °F frame", async () =>
      receivedFrames(simLog, mark).some(
        (f) => f[0] === "B3" && f.slice(3, 7).join(" ") === "01 A4 00 D7",
      ),
    );
    check(true, "the rig got B3 … 01 A4 00 D7 (420 °F, 215 °C)");
    await hasText(page, "Home Assistant set to 420°F");
    check(true, 'the window shows "Home Assistant set to 420°F"');
    const published = (await states).map(({ payload }) => JSON.parse(payload));
    check(
      published.some((s) => s.target_temp === 420),
      "the state topic carries target_temp 420",
    );

    // The broker restarts empty: the program connects again and announces itself again.
    await broker.stop();
    await broker.start();
    const again = await until("the configs after the broker's restart", async () => {
      const found = await retainedConfigs(broker);
      return found.length === CONFIG_COUNT ? found : undefined;
    });
    checkConfigs(again);
    check(true, "after the broker's restart the configs are published again");
  } finally {
    await broker.close();
  }
}
