// Load on the remote-control path of the local backend: COMMANDS concurrent command calls
// through the rig-api function, each claimed by one of two program instances listening for
// the same account. Counts the calls answered, the accepted commands that never ran (lost) and
// those run twice, and prints the end-to-end latency (request sent to answer received) at p50,
// p99 and max. Exits non-zero unless every call was answered with its outcome.
import { performance } from "node:perf_hooks";
import {
  createRemoteKey,
  newClient,
  startBackend,
} from "../../backend/local/tests/harness.ts";
import { listen } from "../../backend/local/tests/program_sim.ts";

const COMMANDS = Number(process.env.COMMANDS ?? 200);
const ROUNDS = Number(process.env.ROUNDS ?? 1);

const backend = await startBackend();
try {
  const owner = newClient(backend.url, backend.anonKey);
  const email = `bench${process.pid}@example.test`;
  const { data, error } = await owner.auth.signUp({
    email,
    password: "bench-password",
  });
  if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  const userId = data.user.id;
  const second = newClient(backend.url, backend.anonKey);
  await second.auth.signInWithPassword({ email, password: "bench-password" });

  const ran = new Map<string, number>();
  const run = async (row: { id: string }) => {
    ran.set(row.id, (ran.get(row.id) ?? 0) + 1);
    return { ok: true as const, result: { ran: row.id } };
  };
  const listeners = [
    await listen(owner, userId, run, "one"),
    await listen(second, userId, run, "two"),
  ];
  const { key } = await createRemoteKey(owner, "Bench", "fire");
  await owner.rpc("remote_publish_state", {
    p_enabled: true,
    p_state: { connected: true },
  });

  const burst = () =>
    Promise.all(
      Array.from({ length: COMMANDS }, async (_, i) => {
        const t0 = performance.now();
        const res = await fetch(
          `${backend.url}/functions/v1/rig-api/v1/command`,
          {
            method: "POST",
            headers: {
              Authorization: `Bearer ${key}`,
              "Content-Type": "application/json",
            },
            body: JSON.stringify({
              action: "set_brightness",
              args: { brightness: i % 100 },
            }),
          },
        );
        const body = (await res.json()) as {
          ok?: boolean;
          id?: string;
          result?: { ran?: string };
        };
        const answered =
          res.status === 200 &&
          body.ok === true &&
          body.result?.ran === body.id;
        return { ms: performance.now() - t0, status: res.status, answered };
      }),
    );
  const started = performance.now();
  const results: Awaited<ReturnType<typeof burst>> = [];
  for (let round = 0; round < ROUNDS; round++) results.push(...(await burst()));
  const wall = performance.now() - started;

  // What the database holds: every accepted command must have run exactly once.
  const service = newClient(backend.url, backend.serviceKey);
  const rows = await service
    .from("remote_commands")
    .select("id, status")
    .eq("user_id", userId);
  const accepted = rows.data ?? [];
  const notRun = accepted.filter((r) => r.status !== "done").length;
  const twice = [...ran.values()].filter((n) => n > 1).length;
  const claimedBoth = listeners[0]!.claimed.filter((id) =>
    listeners[1]!.claimed.includes(id),
  ).length;
  const answered = results.filter((r) => r.answered).length;
  const byStatus = new Map<number, number>();
  for (const r of results)
    byStatus.set(r.status, (byStatus.get(r.status) ?? 0) + 1);
  const ms = results
    .filter((r) => r.answered)
    .map((r) => r.ms)
    .sort((a, b) => a - b);
  const at = (q: number) =>
    ms.length
      ? ms[Math.min(ms.length - 1, Math.ceil(q * ms.length) - 1)]!.toFixed(0)
      : "-";
  console.log(`commands sent:           ${COMMANDS} x ${ROUNDS} rounds`);
  console.log(
    `HTTP statuses:           ${[...byStatus].map(([s, n]) => `${s}: ${n}`).join(", ")}`,
  );
  console.log(`accepted (rows):         ${accepted.length}`);
  console.log(`answered with outcome:   ${answered}`);
  console.log(`accepted but not run:    ${notRun}`);
  console.log(`run more than once:      ${twice + claimedBoth}`);
  console.log(
    `claimed per listener:    ${listeners.map((l) => l.claimed.length).join(" / ")}`,
  );
  console.log(
    `end to end ms (answered): p50 ${at(0.5)}  p99 ${at(0.99)}  max ${ms.at(-1)?.toFixed(0) ?? "-"}`,
  );
  console.log(`wall time ms:            ${wall.toFixed(0)}`);
  for (const l of listeners) await l.stop();
  process.exitCode =
    answered === COMMANDS * ROUNDS && notRun === 0 && twice + claimedBoth === 0
      ? 0
      : 1;
} finally {
  await backend.stop();
}
// The official client's reconnect and keep-alive timers would hold the process for a minute.
process.exit();
