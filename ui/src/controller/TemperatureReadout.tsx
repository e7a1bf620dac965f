import styles from "./Controls.module.css";
import { formatDisplay, unitMark, type Unit } from "./temperature";

export interface TemperatureReadoutProps {
  temperature: number;
  unit: Unit;
  onUnit(unit: Unit): void;
}

// The chamber temperature in the display unit, with the "°F" / "°C" unit buttons.
export function TemperatureReadout({ temperature, unit, onUnit }: TemperatureReadoutProps) {
  return (
    <div className={styles.row}>
      <output
        className={styles.temperature}
        aria-label="Current temperature"
        data-testid="temperature"
      >
        {formatDisplay(temperature, unit)}
        {unitMark(unit)}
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
