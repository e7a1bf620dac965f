// One client floods the local backend while another sends remote commands: the victim's
// latency is measured on the quiet backend, then again while the flood runs, in one run on
// one backend. The flood sends 5 MB bodies with a valid key, thousands of
// channel joins over as many sockets as one address may open, and a stream of invalid keys.
// Prints both p50/p99, their ratio and what the flood was answered; exits non-zero when a
// victim command was not answered with its outcome.
import { performance } from "node:perf_hooks";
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

const backend = await startBackend();
try {
  const owner = newClient(backend.url, backend.anonKey);
  const email = `flood${process.pid}@example.test`;
  const { data, error } = await owner.auth.signUp({
    email,
    password: "bench-password",
  });
  if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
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
          const res = await fetch(
            `${backend.url}/functions/v1/rig-api/v1/state`,
            {
              headers: {
                Authorization: `Bearer trv_${Math.random().toString(36).slice(2)}`,
              },
            },
          ).catch(() => undefined);
          note(`invalid key: ${res?.status ?? "closed"}`);
          await res?.arrayBuffer().catch(() => undefined);
        }
      })(),
    );
  }
  const sockets: WebSocket[] = [];
  const wsUrl = `${backend.url.replace(/^http/, "ws")}/realtime/v1/websocket?apikey=${backend.anonKey}&vsn=1.0.0`;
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

  const flooded = await victim();
  flooding = false;
  for (const ws of sockets) ws.terminate();
  await Promise.all(loops);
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
