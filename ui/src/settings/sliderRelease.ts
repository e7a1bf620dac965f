// When a slider's value is handed on: on release of the pointer that moved it, or of a key
// that moves it; never while it is being dragged.
const VALUE_KEYS = new Set([
  "ArrowLeft",
  "ArrowRight",
  "ArrowUp",
  "ArrowDown",
  "Home",
  "End",
  "PageUp",
  "PageDown",
]);

export function isValueKey(key: string): boolean {
  return VALUE_KEYS.has(key);
}

export interface PressTracker {
  press(): void;
  /** True exactly once per press, however many release events (pointer, mouse, touch) follow. */
  release(): boolean;
}

export function createPressTracker(): PressTracker {
  let pressed = false;
  return {
    press: () => void (pressed = true),
    release: () => {
      const was = pressed;
      pressed = false;
      return was;
    },
  };
}
