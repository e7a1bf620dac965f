import { useState } from "react";
import { finishNumberEntry, keepDigits } from "./numberEntry";
import { useTextEntry } from "./useTextEntry";
import styles from "./NumberBox.module.css";

export interface NumberBoxProps {
  value: number;
  min: number;
  max: number;
  /** Accessible name, e.g. "Auto off in minutes". */
  label: string;
  /** Shown after the number, e.g. "m" or "%". */
  unit?: string;
  /** Shown instead of 0 (without the unit) while not editing, e.g. "Off". */
  zeroLabel?: string;
  disabled?: boolean;
  /** A new value, already clamped; called only when it differs from `value`. */
  onCommit: (value: number) => void;
}

// A small number field: digits only while editing, the whole value selected on focus;
// leaving it (or Enter) commits the clamped number, or restores the value when empty.
export function NumberBox({
  value,
  min,
  max,
  label,
  unit,
  zeroLabel,
  disabled,
  onCommit,
}: NumberBoxProps) {
  const [draft, setDraft] = useState<string | null>(null);
  const entry = useTextEntry({
    onFocus: () => setDraft(String(value)),
    onBlur: () => {
      const result = finishNumberEntry(draft ?? "", value, min, max);
      setDraft(null);
      if (result.commit) onCommit(result.shown);
    },
  });
  const showsZeroLabel = draft === null && value === 0 && zeroLabel !== undefined;
  const text = draft ?? (showsZeroLabel ? zeroLabel : String(value));
  return (
    <span className={disabled ? `${styles.box} ${styles.disabled}` : styles.box}>
      <input
        className={styles.input}
        type="text"
        inputMode="numeric"
        aria-label={label}
        value={text}
        style={{ width: `calc(${Math.max(String(max).length, text.length)}ch + 2px)` }}
        disabled={disabled}
        onChange={(e) => setDraft(keepDigits(e.target.value, max))}
        {...entry}
      />
      {unit && !showsZeroLabel && <span className={styles.unit}>{unit}</span>}
    </span>
  );
}
