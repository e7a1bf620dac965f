// The soak's driver (bench/soak/run.sh starts everything it needs): sets the program up
// through its window as a person would, then for --minutes keeps every channel busy on a
// schedule and samples the program's memory, descriptors and threads. Writes report.json and
// prints the figures. Exits non-zero when a goal is missed.
import { execFile, execFileSync } from "node:child_process";
import {
  appendFileSync,
  readdirSync,
  readFileSync,
  writeFileSync,
} from "node:fs";
import http from "node:http";
import { join } from "node:path";
import { parseArgs, promisify } from "node:util";
import {
  appPage,
  attach,
  byRole,
  clickButton,
  connectRig,
  hasText,
  overlayGone,
  pause,
  press,
  receivedFrames,
  simLogLength,
  until,
} from "../../ui/e2e/window.mjs";
import {
  connectBroker,
  startBroker,
} from "../../ui/e2e/home_assistant_steps.mjs";

const { values: opt } = parseArgs({
  options: Object.fromEntries(
    [
      "port",
      "sim-log",
      "sim-input",
      "address",
      "backend",
      "cutter",
      "service-key",
      "app",
      "config",
      "state",
      "minutes",
      "out",
    ].map((k) => [k, { type: "string" }]),
  ),
});
const MINUTE = 60_000;
const minutes = Number(opt.minutes);
const appPid = Number(opt.app);
const KEY = /trv_[A-Za-z0-9]{32}/;
const run = promisify(execFile);
const log = (line) =>
  console.log(`[soak ${new Date().toISOString().slice(11, 19)}] ${line}`);

// ---- the program's footprint ----------------------------------------------------------------

const childrenOf = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8")
      .trim()
      .split(/\s+/)
      .filter(Boolean)
      .map(Number);
  } catch {
    return [];
  }
};
const pssKiB = (pid) => {
  try {
    const m = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8").match(
      /^Pss:\s+(\d+) kB/m,
    );
    return m ? Number(m[1]) : 0;
  } catch {
    return 0;
  }
};
function sample(label) {
  const status = readFileSync(`/proc/${appPid}/status`, "utf8");
  const helpers = [];
  const walk = (pid) =>
    childrenOf(pid).forEach((c) => (helpers.push(c), walk(c)));
  walk(appPid);
  const s = {
    label,
    at: new Date().toISOString(),
    pssMiB: +(pssKiB(appPid) / 1024).toFixed(1),
    helpersPssMiB: +(helpers.reduce((a, p) => a + pssKiB(p), 0) / 1024).toFixed(
      1,
    ),
    fds: readdirSync(`/proc/${appPid}/fd`).length,
    threads: Number(status.match(/^Threads:\s+(\d+)/m)[1]),
  };
  log(
    `sample ${label}: PSS ${s.pssMiB} MiB (web engine helpers ${s.helpersPssMiB} MiB), ${s.fds} fds, ${s.threads} threads`,
  );
  return s;
}

// ---- outside clients ------------------------------------------------------------------------

const localToken = () =>
  JSON.parse(readFileSync(join(opt.config, "preferences.json"), "utf8"))
    .local_api_token;

function getState() {
  return new Promise((resolve) => {
    const req = http.get("http://127.0.0.1:8787/state", (res) => {
      let body = "";
      res.on("data", (c) => (body += c));
      res.on("end", () => {
        try {
          resolve(JSON.parse(body));
        } catch {
          resolve(null);
        }
      });
    });
    req.on("error", () => resolve(null));
    req.setTimeout(5000, () => req.destroy());
  });
}

// One event stream for the whole run; counts its events and reopens it when it ends.
function openEventStream(counts) {
  const req = http.get("http://127.0.0.1:8787/events", (res) => {
    res.on(
      "data",
      (chunk) =>
        (counts.events += (chunk.toString().match(/^data:/gm) ?? []).length),
    );
    res.on("end", () => {
      counts.reopened += 1;
      setTimeout(() => openEventStream(counts), 1000);
    });
  });
  req.on("error", () => {
    counts.reopened += 1;
    setTimeout(() => openEventStream(counts), 1000);
  });
  counts.request = req;
}

async function remoteCommand(key, temp) {
  try {
    const response = await fetch(
      `${opt.backend}/functions/v1/rig-api/v1/command`,
      {
        method: "POST",
        headers: {
          Authorization: `Bearer ${key}`,
          "Content-Type": "application/json",
        },
        body: JSON.stringify({ action: "set_temperature", args: { temp } }),
        signal: AbortSignal.timeout(30_000),
      },
    );
    const body = await response.json();
    return { ok: body.ok === true, text: JSON.stringify(body).slice(0, 100) };
  } catch (e) {
    return { ok: false, text: String(e) };
  }
}

const targets = (from, to) =>
  readFileSync(opt["sim-log"], "utf8")
    .split("\n")
    .slice(from, to)
    .filter((l) => l.startsWith("rx "))
    .map((l) => l.split(" ").slice(2))
    .filter((f) => f[0] === "B3")
    .map((f) => Number.parseInt(f[3], 16) * 256 + Number.parseInt(f[4], 16));

// ---- set-up through the window ----------------------------------------------------------------

async function setUp(page, broker) {
  await connectRig(page, "Trovik Soak");
  await overlayGone(page);
  await clickButton(page, "Social");
  await clickButton(page, "Turn on Social");
  await hasText(page, "Save this code");
  await clickButton(page, "I've saved it");
  await press(await byRole(page, "tab", "Profile"));
  await press(await byRole(page, "tab", "Advanced"));
  await press(
    await byRole(
      page,
      "checkbox",
      "I understand, and I'm responsible for what my keys do",
    ),
  );
  const cloud = await byRole(page, "switch", "Cloud");
  await until("the cloud switch enabled", () =>
    cloud.evaluate((e) => !e.disabled),
  );
  await press(cloud);
  await (await byRole(page, "textbox", "Key name")).type("Soak");
  await clickButton(page, "Make key");
  await hasText(page, "Copy it now, it won't be shown again.");
  const key = (await page.evaluate(() => document.body.innerText)).match(
    KEY,
  )?.[0];
  if (!key) throw new Error("soak: no remote key shown");
  await clickButton(page, "Back to controller");
  await byRole(page, "dialog", "Is this your rig?");
  await clickButton(page, "Yes");
  await connectBroker(page, broker);
  const configs = execFileSync(
    "mosquitto_sub",
    [
      ...brokerArgs(broker),
      "-t",
      "homeassistant/number/+/+/config",
      "-F",
      "%t\t%p",
      "-C",
      "2",
      "-W",
      "5",
      "--retained-only",
    ],
    { encoding: "utf8" },
  )
    .split("\n")
    .filter((l) => l.includes("/target_temp/"))
    .map((l) => JSON.parse(l.slice(l.indexOf("\t") + 1)));
  if (!configs[0]) throw new Error("soak: no target_temp entity announced");
  return { key, haTopic: configs[0].command_topic };
}

const brokerArgs = (b) => [
  "-h",
  "127.0.0.1",
  "-p",
  String(b.port),
  "-u",
  b.user,
  "-P",
  b.password,
];

// ---- the run ------------------------------------------------------------------------------------

const browser = await attach(opt.port);
const broker = await startBroker();
const report = {
  minutes,
  samples: [],
  remote: {
    sent: 0,
    answeredOk: 0,
    ranOnce: 0,
    ranTwiceOrMore: 0,
    lost: 0,
    failures: [],
  },
  homeAssistant: { sent: 0, ranOnce: 0, ranTwiceOrMore: 0, lost: 0 },
  drops: { made: 0, recovered: 0, secondsToRecover: [] },
  socketCuts: 0,
  local: { polls: 0, online: 0, failed: 0, events: 0, streamReopened: 0 },
  syncs: {},
};
let exitCode = 0;
try {
  const page = await appPage(browser);
  const { key, haTopic } = await setUp(page, broker);
  log(
    `set up: signed in, rig claimed, remote key made, Home Assistant on ${haTopic}`,
  );
  await until("the local token", async () => localToken());
  report.samples.push(sample("start"));

  const stream = { events: 0, reopened: 0 };
  openEventStream(stream);
  const poller = setInterval(async () => {
    report.local.polls += 1;
    const s = await getState();
    if (s === null) report.local.failed += 1;
    else if (s.online && s.state?.connected) report.local.online += 1;
  }, 1000);

  const start = Date.now();
  const end = start + minutes * MINUTE;
  const at = (ms) => start + ms;
  let nextCommand = at(30_000);
  let nextHa = at(105_000);
  let nextDrop = at(5 * MINUTE);
  let nextCut = at(7 * MINUTE);
  let nextSample = at(10 * MINUTE);
  let temp = 351;
  let haTemp = 601;
  const pending = []; // [kind, temp, from line, ok]
  const settle = (until) => {
    // Each command's window ends where the next one of its kind begins.
    for (let i = 0; i < pending.length; i++) {
      const [kind, t, from] = pending[i];
      const next = pending.slice(i + 1).find((p) => p[0] === kind);
      const ran = targets(from, next ? next[2] : until).filter(
        (x) => x === t,
      ).length;
      const r = kind === "remote" ? report.remote : report.homeAssistant;
      if (ran === 1) r.ranOnce += 1;
      else if (ran > 1) r.ranTwiceOrMore += 1;
      else if (kind === "ha" || pending[i][3]) r.lost += 1;
    }
  };

  while (Date.now() < end) {
    const now = Date.now();
    if (now >= nextCommand) {
      nextCommand += MINUTE;
      const t = temp++;
      pending.push(["remote", t, simLogLength(opt["sim-log"]), false]);
      const entry = pending[pending.length - 1];
      report.remote.sent += 1;
      const answer = await remoteCommand(key, t);
      entry[3] = answer.ok;
      if (answer.ok) report.remote.answeredOk += 1;
      else report.remote.failures.push(`${t}: ${answer.text}`);
    }
    if (now >= nextHa) {
      nextHa += 3 * MINUTE;
      const t = haTemp++;
      pending.push(["ha", t, simLogLength(opt["sim-log"])]);
      report.homeAssistant.sent += 1;
      await run("mosquitto_pub", [
        ...brokerArgs(broker),
        "-t",
        haTopic,
        "-m",
        String(t),
      ]);
    }
    if (now >= nextDrop) {
      nextDrop += 5 * MINUTE;
      report.drops.made += 1;
      appendFileSync(opt["sim-input"], `drop ${opt.address}\n`);
      const dropped = Date.now();
      await pause(2000);
      // Auto-connect comes back after its wait; give it two minutes.
      const back = await (async () => {
        while (Date.now() - dropped < 120_000) {
          const s = await getState();
          if (s?.state?.connected) return true;
          await pause(500);
        }
        return false;
      })();
      if (back) {
        report.drops.recovered += 1;
        report.drops.secondsToRecover.push(
          Math.round((Date.now() - dropped) / 100) / 10,
        );
      }
      log(
        `link drop ${report.drops.made}: ${back ? "recovered" : "NOT recovered"}`,
      );
    }
    if (now >= nextCut) {
      nextCut += 7 * MINUTE;
      process.kill(Number(opt.cutter), "SIGUSR1");
      report.socketCuts += 1;
      log(`realtime socket cut ${report.socketCuts}`);
    }
    if (now >= nextSample) {
      nextSample += 10 * MINUTE;
      report.samples.push(sample(`${Math.round((now - start) / MINUTE)} min`));
    }
    await pause(250);
  }
  await pause(5000); // the last command's frame
  clearInterval(poller);
  stream.request.destroy();
  report.samples.push(sample("end"));
  settle(simLogLength(opt["sim-log"]));
  report.local.events = stream.events;
  report.local.streamReopened = stream.reopened;
  const logText = readdirSync(opt.state)
    .filter((f) => f.startsWith("trovik.log"))
    .map((f) => readFileSync(join(opt.state, f), "utf8"))
    .join("");
  for (const m of logText.matchAll(
    /community sync(?:: (uploaded)| (failed))/g,
  )) {
    const k = m[1] ?? m[2];
    report.syncs[k] = (report.syncs[k] ?? 0) + 1;
  }

  // Goals: every command once, every drop recovered, memory flat after the first 10 minutes.
  const base =
    report.samples.find((s) => s.label === "10 min") ?? report.samples[0];
  const last = report.samples[report.samples.length - 1];
  report.growthAfterWarmUpMiB = +(last.pssMiB - base.pssMiB).toFixed(1);
  report.fdsChange = last.fds - base.fds;
  report.threadsChange = last.threads - base.threads;
  const goals = {
    "every answered remote command ran once":
      report.remote.ranOnce === report.remote.answeredOk &&
      report.remote.ranTwiceOrMore === 0,
    "every Home Assistant command ran once":
      report.homeAssistant.ranOnce === report.homeAssistant.sent,
    "every link drop recovered": report.drops.recovered === report.drops.made,
    "PSS growth after warm-up under 10 MiB": report.growthAfterWarmUpMiB < 10,
    "descriptors flat (no growth over 5)": report.fdsChange <= 5,
    "threads flat (no growth over 3)": report.threadsChange <= 3,
  };
  report.goals = goals;
  writeFileSync(
    join(opt.out, "report.json"),
    JSON.stringify(report, null, 2) + "\n",
  );
  console.log(JSON.stringify(report, null, 2));
  for (const [goal, met] of Object.entries(goals)) {
    console.log(`${met ? "met" : "MISSED"} - ${goal}`);
    if (!met) exitCode = 1;
  }
} catch (e) {
  const page = await appPage(browser).catch(() => null);
  await page?.screenshot({ path: join(opt.out, "soak-failed.png") });
  writeFileSync(
    join(opt.out, "report.json"),
    JSON.stringify(report, null, 2) + "\n",
  );
  console.error(e);
  exitCode = 1;
} finally {
  await broker.close();
  await browser.disconnect();
}
process.exit(exitCode);
