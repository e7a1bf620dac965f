import type { ReactNode } from "react";
import styles from "./Controls.module.css";
import { formatDisplay, unitMark, type Unit } from "./temperature";

export interface TemperatureReadoutProps {
  unit: Unit;
  onUnit(unit: Unit): void;
  /** The reading: `TemperatureText`, kept by the caller so it can re-render on its own. */
  children: ReactNode;
}

// The chamber temperature with the "°F" / "°C" unit buttons. The reading sits in a box of
// its own width per unit, so a new value repaints that box and moves nothing beside it.
export function TemperatureReadout({ unit, onUnit, children }: TemperatureReadoutProps) {
  return (
    <div className={styles.row}>
      <output
        className={styles.temperature}
        data-unit={unit}
        aria-label="Current temperature"
        data-testid="temperature"
      >
        <span className={styles.reading}>{children}</span>
      </output>
      <div className={styles.row} role="group" aria-label="Display unit">
        {(["F", "C"] as const).map((u) => (
          <button
            key={u}
            type="button"
            className={styles.chip}
            aria-pressed={unit === u}
            onClick={() => onUnit(u)}
          >
            {unitMark(u)}
          </button>
        ))}
      </div>
    </div>
  );
}

// A °F temperature as the readout shows it: in the display unit, with its mark.
export function TemperatureText({ temperature, unit }: { temperature: number; unit: Unit }) {
  return `${formatDisplay(temperature, unit)}${unitMark(unit)}`;
}
