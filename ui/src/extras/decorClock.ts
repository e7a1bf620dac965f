// One shared, slow clock for the decorations' idle motion (snow, twinkling lights, the
// spider, the sleeping cat, crossing bats). Every subscriber moves on the same tick, so
// changes due at about the same time land in one repaint: on a machine without GPU
// compositing each repainted frame of the window costs the same however little changed.
//
// The clock ticks every 0.9 s, the sleeping cat's frame time, so the cat's frames fall
// exactly on it. While someone needs smoother motion (a crossing bat) it also ticks
// halfway between, and the whole ticks stay where they were. Ticks fall on a fixed grid
// from the clock's start, and subscribers get the grid time, not the moment the timer
// fired. The clock stops while the page is hidden and catches up when it shows again.

export const DECOR_TICK_MS = 900;
export const DECOR_HALF_TICK_MS = DECOR_TICK_MS / 2;

type Listener = (seconds: number) => void;

export type TickRate = "whole" | "half";

export class DecorClock {
  private readonly whole = new Set<Listener>();
  private readonly half = new Set<Listener>();
  private timer: ReturnType<typeof setTimeout> | null = null;
  private origin = 0;
  private lastHalf = -1;
  private lastWhole = -1;
  private paused = false;

  constructor(private readonly isHidden: () => boolean = () => false) {}

  // Calls `listener` on every tick of its rate with the grid time in seconds since the
  // clock started, and once at once with the latest tick's time; returns the unsubscribe
  // function. The clock runs only while someone listens.
  subscribe(listener: Listener, rate: TickRate = "whole"): () => void {
    if (this.whole.size + this.half.size === 0) {
      this.origin = Date.now();
      this.lastHalf = 0;
      this.lastWhole = 0;
      this.paused = this.isHidden();
    }
    (rate === "half" ? this.half : this.whole).add(listener);
    this.reschedule();
    listener(rate === "half" ? this.halfSeconds(this.lastHalf) : this.wholeSeconds(this.lastWhole));
    return () => {
      this.whole.delete(listener);
      this.half.delete(listener);
      this.reschedule();
    };
  }

  // The page was hidden or shown: no ticks while hidden; on showing, one tick at once.
  setHidden(hidden: boolean): void {
    if (hidden === this.paused) return;
    this.paused = hidden;
    if (!hidden) this.tick();
    else this.reschedule();
  }

  private halfSeconds(index: number) {
    return (index * DECOR_HALF_TICK_MS) / 1000;
  }

  private wholeSeconds(index: number) {
    return (index * DECOR_TICK_MS) / 1000;
  }

  private tick() {
    const index = Math.floor((Date.now() - this.origin) / DECOR_HALF_TICK_MS);
    const wholeIndex = Math.floor(index / 2);
    const halfDue = index !== this.lastHalf;
    const wholeDue = wholeIndex !== this.lastWhole;
    this.lastHalf = index;
    this.lastWhole = wholeIndex;
    // Copies: a listener may subscribe or unsubscribe others.
    if (wholeDue) [...this.whole].forEach((l) => l(this.wholeSeconds(wholeIndex)));
    if (halfDue) [...this.half].forEach((l) => l(this.halfSeconds(index)));
    this.reschedule();
  }

  private reschedule() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (this.paused || this.whole.size + this.half.size === 0) return;
    const step = this.half.size > 0 ? DECOR_HALF_TICK_MS : DECOR_TICK_MS;
    const next = (Math.floor((Date.now() - this.origin) / step) + 1) * step;
    this.timer = setTimeout(() => this.tick(), this.origin + next - Date.now());
  }
}

const hidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

export const decorClock = new DecorClock(hidden);

if (typeof document !== "undefined")
  document.addEventListener("visibilitychange", () => decorClock.setHidden(hidden()));

// Subscribes to the shared clock (see DecorClock.subscribe).
export function onDecorTick(listener: Listener, rate: TickRate = "whole"): () => void {
  return decorClock.subscribe(listener, rate);
}
