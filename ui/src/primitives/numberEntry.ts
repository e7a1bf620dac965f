// The editing rules of a number box: digits only, no more of them than the maximum has.
export function keepDigits(raw: string, max: number): string {
  return raw.replace(/\D/g, "").slice(0, String(max).length);
}

export interface NumberEntryResult {
  /** The value to show once editing ends. */
  shown: number;
  /** Whether `shown` is a new value to hand on. */
  commit: boolean;
}

// What leaving a number box does with its digits: no number restores the value, anything
// else is clamped to the range and committed only when it differs.
export function finishNumberEntry(
  digits: string,
  value: number,
  min: number,
  max: number,
): NumberEntryResult {
  const n = Number.parseInt(digits, 10);
  if (!Number.isFinite(n)) return { shown: value, commit: false };
  const shown = Math.min(max, Math.max(min, n));
  return { shown, commit: shown !== value };
}
