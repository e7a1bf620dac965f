// One client floods the local backend while another sends remote commands: the victim's
// latency is measured on the quiet backend, then again while the flood runs, in one run on
// one backend. The flood runs in a process of its own and sends 5 MB bodies with a valid key,
// thousands of channel joins over as many sockets as one address may open, and a stream of
// invalid keys.
// Prints both p50/p99, their ratio and what the flood was answered; exits non-zero when a
// victim command was not answered with its outcome.
import { fork } from "node:child_process";
import { performance } from "node:perf_hooks";
import { fileURLToPath } from "node:url";
import {
  createRemoteKey,
  newClient,
  startBackend,
  WebSocket,
} from "../../backend/local/tests/harness.ts";
import { listen } from "../../backend/local/tests/program_sim.ts";

const VICTIM_COMMANDS = Number(process.env.VICTIM_COMMANDS ?? 60);
const VICTIM_PARALLEL = 4;
const FLOOD_LOOPS = 4;

if (process.argv[2] === "flooder") {
  const { url, key, anonKey } = (await new Promise((resolve) =>
    process.once("message", resolve),
  )) as { url: string; key: string; anonKey: string };
  await flood(url, key, anonKey);
} else {
  const backend = await startBackend();
  try {
    const owner = newClient(backend.url, backend.anonKey);
    const email = `flood${process.pid}@example.test`;
    const { data, error } = await owner.auth.signUp({
      email,
      password: "bench-password",
    });
    if (error || !data.user)
      throw new Error(`sign-up failed: ${error?.message}`);
    const program = await listen(owner, data.user.id, async (row) => ({
      ok: true as const,
      result: { ran: row.id },
    }));
    const { key } = await createRemoteKey(owner, "Victim", "fire");
    const publish = () =>
      owner.rpc("remote_publish_state", {
        p_enabled: true,
        p_state: { connected: true },
      });
    await publish();
    const commandUrl = `${backend.url}/functions/v1/rig-api/v1/command`;

    const victim = async () => {
      await publish();
      const ms: number[] = [];
      let failed = 0;
      let next = 0;
      const worker = async () => {
        while (next < VICTIM_COMMANDS) {
          next++;
          const t0 = performance.now();
          const res = await fetch(commandUrl, {
            method: "POST",
            headers: {
              Authorization: `Bearer ${key}`,
              "Content-Type": "application/json",
            },
            body: JSON.stringify({
              action: "set_brightness",
              args: { brightness: 50 },
            }),
          });
          const body = (await res.json()) as { ok?: boolean };
          if (res.status === 200 && body.ok === true)
            ms.push(performance.now() - t0);
          else failed++;
        }
      };
      await Promise.all(Array.from({ length: VICTIM_PARALLEL }, worker));
      ms.sort((a, b) => a - b);
      const at = (q: number) =>
        ms[Math.min(ms.length - 1, Math.ceil(q * ms.length) - 1)] ?? NaN;
      return { p50: at(0.5), p99: at(0.99), failed };
    };

    const quiet = await victim();

    // The flood comes from a process of its own, as from another client's machine: its own
    // work (5 MB uploads, thousands of replies) does not hold up the victim's requests here.
    const flooder = fork(fileURLToPath(import.meta.url), ["flooder"], {
      execArgv: ["--import", "tsx"],
    });
    const reply = () =>
      new Promise<unknown>((resolve) => flooder.once("message", resolve));
    flooder.send({ url: backend.url, key, anonKey: backend.anonKey });
    await reply(); // sockets open and joins sent
    const flooded = await victim();
    flooder.send("stop");
    const answers = new Map(
      Object.entries((await reply()) as Record<string, number>),
    );
    await program.stop();

    const f = (n: number) => n.toFixed(0);
    console.log(
      `victim commands per phase: ${VICTIM_COMMANDS} (${VICTIM_PARALLEL} at a time)`,
    );
    console.log(
      `quiet   ms: p50 ${f(quiet.p50)}  p99 ${f(quiet.p99)}  not answered ${quiet.failed}`,
    );
    console.log(
      `flooded ms: p50 ${f(flooded.p50)}  p99 ${f(flooded.p99)}  not answered ${flooded.failed}`,
    );
    console.log(`p99 flooded / quiet: ${(flooded.p99 / quiet.p99).toFixed(2)}`);
    console.log(
      `flood answered: ${[...answers].map(([k, n]) => `${k} x${n}`).join(", ")}`,
    );
    process.exitCode = quiet.failed + flooded.failed === 0 ? 0 : 1;
  } finally {
    await backend.stop();
  }
  // The official client's reconnect and keep-alive timers would hold the process for a minute.
  process.exit();
}

/** The flood: runs until told to stop, then reports what it was answered. */
async function flood(url: string, key: string, anonKey: string): Promise<void> {
  const commandUrl = `${url}/functions/v1/rig-api/v1/command`;
  let flooding = true;
  const answers = new Map<string, number>();
  const note = (what: string) =>
    answers.set(what, (answers.get(what) ?? 0) + 1);
  const big = Buffer.alloc(5 * 1024 * 1024, 0x20);
  const loops: Promise<void>[] = [];
  for (let i = 0; i < FLOOD_LOOPS; i++) {
    loops.push(
      (async () => {
        while (flooding) {
          const res = await fetch(commandUrl, {
            method: "POST",
            headers: {
              Authorization: `Bearer ${key}`,
              "Content-Type": "application/json",
            },
            body: big,
          }).catch(() => undefined);
          note(`oversized body: ${res?.status ?? "closed"}`);
          await res?.arrayBuffer().catch(() => undefined);
        }
      })(),
      (async () => {
        while (flooding) {
          const res = await fetch(`${url}/functions/v1/rig-api/v1/state`, {
            headers: {
              Authorization: `Bearer trv_${Math.random().toString(36).slice(2)}`,
            },
          }).catch(() => undefined);
          note(`invalid key: ${res?.status ?? "closed"}`);
          await res?.arrayBuffer().catch(() => undefined);
        }
      })(),
    );
  }
  const sockets: WebSocket[] = [];
  const wsUrl = `${url.replace(/^http/, "ws")}/realtime/v1/websocket?apikey=${anonKey}&vsn=1.0.0`;
  for (let s = 0; s < 40; s++) {
    const ws = new WebSocket(wsUrl);
    const opened = await new Promise<boolean>((resolve) => {
      ws.once("open", () => resolve(true));
      ws.once("unexpected-response", () => resolve(false));
      ws.once("error", () => resolve(false));
    });
    note(`socket: ${opened ? "opened" : "refused"}`);
    if (!opened) continue;
    sockets.push(ws);
    ws.on("message", (d: Buffer) => {
      const m = JSON.parse(d.toString()) as {
        event: string;
        payload: { status?: string };
      };
      if (m.event === "phx_reply") note(`channel join: ${m.payload.status}`);
    });
    for (let j = 0; j < 2000; j++)
      ws.send(
        JSON.stringify({
          topic: `realtime:f${j}`,
          event: "phx_join",
          payload: {},
          ref: `${j}`,
        }),
      );
  }

  process.send!("flooding");
  await new Promise((resolve) => process.once("message", resolve));
  flooding = false;
  for (const ws of sockets) ws.terminate();
  await Promise.all(loops);
  process.send!(Object.fromEntries(answers), () => process.exit());
}
