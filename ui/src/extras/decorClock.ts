// One shared, slow clock for the decorations' idle motion (snow, twinkling lights, the
// spider, the sleeping cat). Every subscriber moves on the same tick, so the window
// repaints under twice a second instead of on every display frame: on a machine without
// GPU compositing each repainted frame costs the same however little changed.

export const DECOR_TICK_MS = 600;

type Listener = (seconds: number) => void;

const listeners = new Set<Listener>();
let timer: ReturnType<typeof setInterval> | null = null;
let origin = 0;

function tick() {
  const seconds = (Date.now() - origin) / 1000;
  listeners.forEach((l) => l(seconds));
}

// Calls `listener` on every tick with the seconds since the clock started (and once at
// once); returns the unsubscribe function. The clock runs only while someone listens.
export function onDecorTick(listener: Listener): () => void {
  if (listeners.size === 0) {
    origin = Date.now();
    timer = setInterval(tick, DECOR_TICK_MS);
  }
  listeners.add(listener);
  listener((Date.now() - origin) / 1000);
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer !== null) {
      clearInterval(timer);
      timer = null;
    }
  };
}
