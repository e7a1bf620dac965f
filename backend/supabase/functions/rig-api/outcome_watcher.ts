// Waits for the outcomes of many commands with one database read per tick for all of them,
// so a burst of waiting requests costs the database a handful of reads a second, not one
// per request.
import type { Clock, CommandOutcome } from "./handler.ts";

export const POLL_MS = 250;

/** The outcomes of the given commands; a command that is gone has no entry. */
export type ReadOutcomes = (ids: string[]) => Promise<Map<string, CommandOutcome>>;

interface Waiter {
  id: string;
  deadline: number;
  last: CommandOutcome | null;
  resolve: (outcome: CommandOutcome | null) => void;
}

const FINAL = new Set(["done", "failed", "expired"]);

export class OutcomeWatcher {
  private readonly waiters = new Set<Waiter>();
  private running = false;

  constructor(
    private readonly read: ReadOutcomes,
    private readonly clock: Clock,
  ) {}

  /**
   * The command's final outcome, or its last known state when `waitMs` ran out first
   * (null when it is gone).
   */
  wait(id: string, waitMs: number): Promise<CommandOutcome | null> {
    return new Promise((resolve) => {
      this.waiters.add({ id, deadline: this.clock.now().getTime() + waitMs, last: null, resolve });
      if (!this.running) void this.loop();
    });
  }

  private async loop(): Promise<void> {
    this.running = true;
    try {
      while (this.waiters.size > 0) {
        await this.clock.sleep(POLL_MS);
        await this.tick();
      }
    } finally {
      this.running = false;
    }
  }

  private async tick(): Promise<void> {
    const waiting = [...this.waiters];
    let outcomes: Map<string, CommandOutcome> | undefined;
    try {
      outcomes = await this.read([...new Set(waiting.map((w) => w.id))]);
    } catch (e) {
      console.error("rig-api: could not read command outcomes:", e);
    }
    const now = this.clock.now().getTime();
    for (const w of waiting) {
      const outcome = outcomes ? (outcomes.get(w.id) ?? null) : w.last;
      w.last = outcome;
      if ((outcomes && (!outcome || FINAL.has(outcome.status))) || now >= w.deadline) {
        this.waiters.delete(w);
        w.resolve(outcome);
      }
    }
  }
}
