import { useEffect, useRef, type CSSProperties } from "react";
import { createPressTracker, isValueKey } from "./sliderRelease";
import styles from "./ReleaseSlider.module.css";

export interface ReleaseSliderProps {
  value: number;
  min: number;
  max: number;
  step?: number;
  /** Accessible name. */
  label: string;
  disabled?: boolean;
  /** Every move: changes only what is shown. */
  onInput: (value: number) => void;
  /** Release of the mouse button, touch or key that moved it: the value to send. */
  onRelease: (value: number) => void;
}

const RELEASE_EVENTS = [
  "pointerup",
  "pointercancel",
  "mouseup",
  "touchend",
  "touchcancel",
] as const;

// A range slider that reports moves as they happen and hands its value on only when it is
// let go, so a drag sends one value, not one per step.
export function ReleaseSlider({
  value,
  min,
  max,
  step,
  label,
  disabled,
  onInput,
  onRelease,
}: ReleaseSliderProps) {
  const input = useRef<HTMLInputElement>(null);
  const tracker = useRef(createPressTracker());
  const releaseRef = useRef(onRelease);
  releaseRef.current = onRelease;
  const stopListening = useRef<() => void>(() => undefined);
  useEffect(() => () => stopListening.current(), []);

  const current = () => Number(input.current?.value ?? value);
  const onPress = () => {
    tracker.current.press();
    stopListening.current();
    // The release may land anywhere in the window, so listen there.
    const onUp = () => {
      stopListening.current();
      if (tracker.current.release()) releaseRef.current(current());
    };
    for (const name of RELEASE_EVENTS) window.addEventListener(name, onUp);
    stopListening.current = () => {
      for (const name of RELEASE_EVENTS) window.removeEventListener(name, onUp);
    };
  };

  return (
    <input
      ref={input}
      className={styles.slider}
      type="range"
      min={min}
      max={max}
      step={step}
      value={value}
      aria-label={label}
      disabled={disabled}
      style={{ "--fill": `${((value - min) / (max - min)) * 100}%` } as CSSProperties}
      onChange={(e) => onInput(Number(e.target.value))}
      onPointerDown={onPress}
      onMouseDown={onPress}
      onTouchStart={onPress}
      onKeyUp={(e) => {
        if (isValueKey(e.key)) onRelease(current());
      }}
    />
  );
}
