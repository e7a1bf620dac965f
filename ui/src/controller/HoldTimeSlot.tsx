import { useState } from "react";
import styles from "./Controls.module.css";

export const HOLD_MIN = 15;
export const HOLD_MAX = 90;

export interface HoldTimeSlotProps {
  custom: boolean;
  seconds: number;
  // Leaving the field with its text (the host applies whole numbers within 15–90).
  onCommit(text: string): void;
  onSlide(seconds: number): void;
}

// The hold time of the current profile: field and slider, or the curve's note on Custom.
// Both forms take the same place so the layout does not jump.
export function HoldTimeSlot({ custom, seconds, onCommit, onSlide }: HoldTimeSlotProps) {
  const [editing, setEditing] = useState<string | null>(null);
  if (custom) {
    return (
      <div className={styles.row}>
        <p>Hold time set by curve end point</p>
      </div>
    );
  }
  return (
    <div className={styles.row}>
      <span className={styles.label}>Hold time</span>
      <input
        className={styles.field}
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
  );
}
