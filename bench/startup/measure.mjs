// Measures start-up of the program and of the bare reference window (see run.sh).
import { spawn } from "node:child_process";
import { readFileSync, readdirSync } from "node:fs";
import { createServer } from "node:net";
import { attach, chooserRow, clickButton } from "../../ui/e2e/window.mjs";
const [bin, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);

const freePort = () =>
  new Promise((resolve) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });

async function firstPage(browser) {
  for (;;) {
    const pages = await browser.pages();
    if (pages.length) return pages[0];
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Wall-clock time of the page's first contentful paint.
const fcpEpoch = (page) =>
  page.evaluate(
    () =>
      new Promise((resolve) => {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries())
            if (e.name === "first-contentful-paint")
              resolve(performance.timeOrigin + e.startTime);
        }).observe({ type: "paint", buffered: true });
      }),
  );

function rssKb(pid) {
  const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : 0;
}

// Proportional set size: each shared page counted once in all, split among its sharers.
function pssKb(pid) {
  try {
    const m = /^Pss:\s+(\d+)/m.exec(
      readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"),
    );
    return m ? Number(m[1]) : 0;
  } catch {
    return 0; // the process ended meanwhile
  }
}

// PSS of one process by what is mapped: a library or file by its name, anonymous memory,
// the heap, shared memory segments; in KiB.
function pssByMapping(pid) {
  const groups = new Map();
  let name = "";
  let text = "";
  try {
    text = readFileSync(`/proc/${pid}/smaps`, "utf8");
  } catch {
    return groups; // the process ended meanwhile
  }
  for (const line of text.split("\n")) {
    const header = /^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$/.exec(line);
    if (header) {
      const path = header[1];
      name =
        path === ""
          ? "[anonymous]"
          : path.startsWith("/memfd:")
            ? "[memfd]"
            : path;
      name = name.startsWith("/")
        ? name.slice(name.lastIndexOf("/") + 1)
        : name;
      continue;
    }
    const pss = /^Pss:\s+(\d+)/.exec(line);
    if (pss) groups.set(name, (groups.get(name) ?? 0) + Number(pss[1]));
  }
  return groups;
}

// The kind of a web engine helper process, from its command line.
function processKind(pid) {
  try {
    const args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
    const type = args.find((a) => a.startsWith("--type="));
    return type ? type.slice("--type=".length) : "helper";
  } catch {
    return "ended";
  }
}

// PSS of a process and of its helper processes, in KiB, with the breakdowns.
function treePss(pid) {
  const helpers = descendants(pid);
  const byKind = new Map();
  for (const p of helpers) {
    const kind = processKind(p);
    byKind.set(kind, (byKind.get(kind) ?? 0) + pssKb(p));
  }
  return {
    host: pssKb(pid),
    helpers: helpers.reduce((sum, p) => sum + pssKb(p), 0),
    count: helpers.length,
    hostMappings: pssByMapping(pid),
    byKind,
  };
}

// The largest differences between two breakdowns (program minus reference), in MiB.
function largestDifferences(app, ref, count) {
  const names = new Set([...app.keys(), ...ref.keys()]);
  return [...names]
    .map((n) => [n, (app.get(n) ?? 0) - (ref.get(n) ?? 0)])
    .filter(([, d]) => Math.abs(d) >= 64)
    .sort((a, b) => Math.abs(b[1]) - Math.abs(a[1]))
    .slice(0, count)
    .map(([n, d]) => `${n} ${d > 0 ? "+" : ""}${mib(d)}`)
    .join("; ");
}

const mib = (kb) => (kb / 1024).toFixed(1);

function descendants(pid) {
  const children = new Map();
  for (const d of readdirSync("/proc")) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {
      /* the process ended meanwhile */
    }
  }
  const out = [];
  const walk = (p) =>
    (children.get(p) ?? []).forEach((c) => (out.push(c), walk(c)));
  walk(pid);
  return out;
}

async function startOnce(exe) {
  const port = await freePort();
  const t0 = Date.now();
  const child = spawn(exe, [], {
    env: { ...process.env, QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${port}` },
    stdio: "ignore",
  });
  const browser = await attach(port, 50);
  const page = await firstPage(browser);
  await page.waitForFunction(() => document.readyState === "complete", {
    timeout: 30_000,
  });
  const fcp = await fcpEpoch(page);
  return { child, browser, page, startMs: fcp - t0 };
}

const stop = async ({ child, browser }) => {
  await browser.disconnect();
  child.kill("SIGTERM");
  await new Promise((r) => child.once("exit", r));
};

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const app = [];
const bare = [];
for (let i = 0; i < rounds; i++) {
  const b = await startOnce(`${bin}/bare_webengine`);
  bare.push(b.startMs);
  await stop(b);
  const a = await startOnce(`${bin}/trovik_controller`);
  app.push(a.startMs);
  await stop(a);
}

const ratio = median(app) / median(bare);
console.log(`rounds: ${rounds}`);
console.log(
  `bare QtWebEngine window, spawn → first contentful paint: median ${median(bare).toFixed(0)} ms  (${bare.map((x) => x.toFixed(0)).join(", ")})`,
);
console.log(
  `trovik_controller, spawn → first contentful paint:       median ${median(app).toFixed(0)} ms  (${app.map((x) => x.toFixed(0)).join(", ")})`,
);
console.log(`ratio program / reference: ${ratio.toFixed(2)} (target ≤ 1.30)`);
if (process.env.BENCH_NO_RIG) process.exit(0);

// The reference's memory: the bare window idle for as long as the program will be.
const idleMs = 10_000;
const ref = await startOnce(`${bin}/bare_webengine`);
await new Promise((r) => setTimeout(r, idleMs));
const barePss = treePss(ref.child.pid);
await stop(ref);

// One more program run: connect the simulated rig, then measure the first patch drawn and
// the idle memory.
const run = await startOnce(`${bin}/trovik_controller`);
const { page } = run;
await clickButton(page, "Switch 2");
const row = await chooserRow(page, "Bench Rig");
const patchMs = await page.evaluate(
  (el) =>
    new Promise((resolve) => {
      const t0 = performance.now();
      const seen = () => document.querySelector('[data-testid="temperature"]');
      new MutationObserver((_, obs) => {
        if (!seen()) return;
        obs.disconnect();
        requestAnimationFrame(() => resolve(performance.now() - t0));
      }).observe(document.body, { childList: true, subtree: true });
      el.click();
    }),
  row,
);
await new Promise((r) => setTimeout(r, idleMs)); // idle with the rig connected
const appPss = treePss(run.child.pid);
const hostKb = rssKb(run.child.pid);
const helpers = descendants(run.child.pid);
const helperKb = helpers.reduce((sum, p) => sum + rssKb(p), 0);
await stop(run);

console.log(
  `pick in the chooser → first rig:patch drawn: ${patchMs.toFixed(0)} ms`,
);
console.log(
  `resident memory, rig connected and idle: host ${(hostKb / 1024).toFixed(1)} MiB; web engine helpers (${helpers.length} processes) ${(helperKb / 1024).toFixed(1)} MiB`,
);
const total = (t) => t.host + t.helpers;
console.log(
  `PSS, idle: bare QtWebEngine window ${mib(total(barePss))} MiB (host ${mib(barePss.host)}, ${barePss.count} helpers ${mib(barePss.helpers)}); ` +
    `program with a rig connected ${mib(total(appPss))} MiB (host ${mib(appPss.host)}, ${appPss.count} helpers ${mib(appPss.helpers)})`,
);
console.log(
  `PSS ratio program / bare: ${(total(appPss) / total(barePss)).toFixed(2)} (target ≤ 1.10); ` +
    `difference ${mib(total(appPss) - total(barePss))} MiB: host ${mib(appPss.host - barePss.host)}, helpers ${mib(appPss.helpers - barePss.helpers)}`,
);
console.log(
  `host PSS, program minus bare, by mapping (MiB): ${largestDifferences(appPss.hostMappings, barePss.hostMappings, 14)}`,
);
console.log(
  `helper PSS, program minus bare, by process kind (MiB): ${largestDifferences(appPss.byKind, barePss.byKind, 8)}`,
);
