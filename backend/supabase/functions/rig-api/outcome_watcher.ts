// Waits for the outcomes of many commands with one database read per tick for all of them,
// so a burst of waiting requests costs the database a handful of reads a second, not one
// per request. With an outcome feed, word that a waited-for command was recorded answers it
// at once (or starts a read, when the word has no outcome), and the timed read is only the
// fallback for word that never came.
import type { Clock } from "./clock.ts";
import type { CommandOutcome } from "./command_outcome.ts";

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
    /** Whether outcomes are announced now: then the timed read is only the fallback. */
    private readonly announced: () => boolean = () => false,
  ) {}

  /**
   * Announced ids, kept a little while with the outcome when it came along: word may come
   * before the request starts waiting.
   */
  private readonly recent = new Map<string, CommandOutcome | undefined>();

  /** Word that the command's outcome was recorded, with the outcome when the word carries it. */
  recorded(id: string, outcome?: CommandOutcome): void {
    const final = outcome && FINAL.has(outcome.status) ? outcome : undefined;
    if (this.recent.size >= 1000) this.recent.clear();
    this.recent.set(id, final);
    const waiting = [...this.waiters].filter((w) => w.id === id);
    if (waiting.length === 0) return;
    if (final) return this.settle(waiting, final);
    this.pending = true;
    this.wake?.();
  }

  private settle(waiting: Waiter[], outcome: CommandOutcome | null): void {
    for (const w of waiting) {
      this.waiters.delete(w);
      this.recent.delete(w.id);
      w.resolve(outcome);
    }
    // A loop paused for these waiters alone has nothing left to wait for.
    if (this.waiters.size === 0) this.wake?.();
  }

  /**
   * The command's final outcome, or its last known state when `waitMs` ran out first
   * (null when it is gone).
   */
  wait(id: string, waitMs: number): Promise<CommandOutcome | null> {
    return new Promise((resolve) => {
      const announced = this.recent.get(id);
      if (announced) {
        this.recent.delete(id);
        return resolve(announced);
      }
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
        // Every waiter was answered by an announcement during the pause.
        if (this.waiters.size === 0) break;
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
      const ms = this.announced()
        ? Math.min(FALLBACK_POLL_MS, Math.max(0, soonest - now))
        : POLL_MS;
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
      // Answered by an announcement while the read was under way.
      if (!this.waiters.has(w)) continue;
      const outcome = outcomes ? (outcomes.get(w.id) ?? null) : w.last;
      w.last = outcome;
      if ((outcomes && (!outcome || FINAL.has(outcome.status))) || now >= w.deadline)
        this.settle([w], outcome);
    }
  }
}
