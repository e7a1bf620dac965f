// Waits for the outcomes of many commands with one database read per tick for all of them,
// so a burst of waiting requests costs the database a handful of reads a second, not one
// per request. With an outcome feed, word that a waited-for command was recorded starts a
// read at once, and the timed read is only the fallback for word that never came.
import type { Clock, CommandOutcome } from "./handler.ts";

export const POLL_MS = 250;
/** The timed read when outcomes are announced: it only catches a lost announcement. */
export const FALLBACK_POLL_MS = 1000;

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
  /** Ends the current pause early; set while the loop sleeps. */
  private wake: (() => void) | undefined;
  /** An announcement came while a read was under way: read again without pausing. */
  private pending = false;

  constructor(
    private readonly read: ReadOutcomes,
    private readonly clock: Clock,
    private readonly announced = false,
  ) {}

  /** Announced ids, kept a little while: word may come before the request starts waiting. */
  private readonly recent = new Set<string>();

  /** Word that the command's outcome was recorded. */
  recorded(id: string): void {
    if (this.recent.size >= 1000) this.recent.clear();
    this.recent.add(id);
    if (![...this.waiters].some((w) => w.id === id)) return;
    this.pending = true;
    this.wake?.();
  }

  /**
   * The command's final outcome, or its last known state when `waitMs` ran out first
   * (null when it is gone).
   */
  wait(id: string, waitMs: number): Promise<CommandOutcome | null> {
    return new Promise((resolve) => {
      this.waiters.add({ id, deadline: this.clock.now().getTime() + waitMs, last: null, resolve });
      if (this.recent.has(id)) {
        this.pending = true;
        this.wake?.();
      }
      if (!this.running) void this.loop();
    });
  }

  private async loop(): Promise<void> {
    this.running = true;
    try {
      while (this.waiters.size > 0) {
        if (!this.pending) await this.pause();
        this.pending = false;
        await this.tick();
      }
    } finally {
      this.running = false;
    }
  }

  private pause(): Promise<void> {
    return new Promise<void>((resolve) => {
      this.wake = resolve;
      const now = this.clock.now().getTime();
      const soonest = Math.min(...[...this.waiters].map((w) => w.deadline));
      const ms = this.announced ? Math.min(FALLBACK_POLL_MS, Math.max(0, soonest - now)) : POLL_MS;
      void this.clock.sleep(ms).then(resolve);
    }).finally(() => (this.wake = undefined));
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
        this.recent.delete(w.id);
        w.resolve(outcome);
      }
    }
  }
}
