import { useState } from "react";
import controls from "./Controls.module.css";
import styles from "./HoldTimeSlot.module.css";

export const HOLD_MIN = 15;
export const HOLD_MAX = 90;

export interface HoldTimeSlotProps {
  custom: boolean;
  seconds: number;
  // Leaving the field with its text (the host applies whole numbers within 15–90).
  onCommit(text: string): void;
  onSlide(seconds: number): void;
}

// Props that keep a form in its place but out of sight, focus and the accessibility tree.
const shownWhen = (on: boolean, className: string) =>
  on
    ? { className }
    : { className: `${className} ${styles.hidden}`, "aria-hidden": true, inert: true };

// The hold time of the current profile: field and slider, or the curve's note on Custom.
// Both forms are drawn in the same cell, so the slot keeps its size when the mode changes.
export function HoldTimeSlot({ custom, seconds, onCommit, onSlide }: HoldTimeSlotProps) {
  const [editing, setEditing] = useState<string | null>(null);
  return (
    <div className={styles.slot}>
      <p {...shownWhen(custom, styles.note)}>Hold time set by curve end point</p>
      <div {...shownWhen(!custom, styles.hold)}>
        <span className={styles.label}>Hold time</span>
        <span className={styles.entry}>
          <input
            className={controls.field}
            inputMode="numeric"
            aria-label="Hold time in seconds"
            value={editing ?? String(seconds)}
            onFocus={() => setEditing(String(seconds))}
            onChange={(e) => setEditing(e.target.value)}
            onBlur={(e) => {
              setEditing(null);
              onCommit(e.target.value);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") e.currentTarget.blur();
            }}
          />
          <span>s</span>
        </span>
        <input
          className={styles.slider}
          type="range"
          min={HOLD_MIN}
          max={HOLD_MAX}
          aria-label="Hold time"
          value={seconds}
          onChange={(e) => onSlide(Number(e.target.value))}
        />
      </div>
    </div>
  );
}
