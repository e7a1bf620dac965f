import {
  useEffect,
  useRef,
  useState,
  type FocusEvent,
  type KeyboardEvent,
  type MouseEvent,
} from "react";

type Field = HTMLInputElement | HTMLTextAreaElement;

export interface TextEntryHandlers {
  onFocus: (e: FocusEvent<Field>) => void;
  onBlur: (e: FocusEvent<Field>) => void;
  onMouseUp: (e: MouseEvent<Field>) => void;
  onKeyDown: (e: KeyboardEvent<Field>) => void;
}

export const RESELECT_DELAY_MS = 50;

// The text entry convention of every number and name field: focus selects the whole
// content (again next frame and after 50 ms, so the selection survives the click that
// focused it), the first mouse release after focusing leaves the caret alone, and Enter
// commits by leaving the field. `extra` handlers run after these.
export function useTextEntry(extra: Partial<TextEntryHandlers> = {}): TextEntryHandlers {
  const skipMouseUp = useRef(false);
  const pending = useRef<{ frame?: number; timer?: ReturnType<typeof setTimeout> }>({});
  const cancel = () => {
    if (pending.current.frame !== undefined) cancelAnimationFrame(pending.current.frame);
    clearTimeout(pending.current.timer);
    pending.current = {};
  };
  useEffect(() => cancel, []);

  return {
    onFocus: (e) => {
      const field = e.currentTarget;
      const focusedWith = field.value;
      // Keystrokes that came in meanwhile win: re-selecting then would let the next key
      // replace what was just typed.
      const reselect = () => {
        if (document.activeElement === field && field.value === focusedWith) field.select();
      };
      field.select();
      skipMouseUp.current = true;
      cancel();
      pending.current = {
        frame: requestAnimationFrame(reselect),
        timer: setTimeout(reselect, RESELECT_DELAY_MS),
      };
      extra.onFocus?.(e);
    },
    onBlur: (e) => {
      skipMouseUp.current = false;
      cancel();
      extra.onBlur?.(e);
    },
    onMouseUp: (e) => {
      if (skipMouseUp.current) {
        skipMouseUp.current = false;
        e.preventDefault();
      }
      extra.onMouseUp?.(e);
    },
    onKeyDown: (e) => {
      if (e.key === "Enter") {
        e.preventDefault();
        e.currentTarget.blur();
      }
      extra.onKeyDown?.(e);
    },
  };
}

export interface FollowedValue<T> {
  value: T;
  setValue: (v: T) => void;
  /** Spread on the field (or pass as `extra` to useTextEntry). */
  focusHandlers: { onFocus: () => void; onBlur: () => void };
}

// A field's own copy of a value that also arrives from the rig: outside updates show only
// while the field is not focused, so they never overwrite what the user is typing.
export function useFollowedValue<T>(outside: T): FollowedValue<T> {
  const [value, setValue] = useState(outside);
  const focused = useRef(false);
  useEffect(() => {
    if (!focused.current) setValue(outside);
  }, [outside]);
  return {
    value,
    setValue,
    focusHandlers: {
      onFocus: () => void (focused.current = true),
      onBlur: () => void (focused.current = false),
    },
  };
}
