import styles from "./Controls.module.css";

export const HEAT_MODES = [
  { code: 161, name: "Steady", path: "M1 6 H21" },
  { code: 177, name: "Ascent", path: "M1 11 L21 1" },
  { code: 193, name: "Descent", path: "M1 1 L21 11" },
  { code: 209, name: "Valley", path: "M1 2 Q11 20 21 2" },
  { code: 225, name: "Hill", path: "M1 10 Q11 -8 21 10" },
  { code: 241, name: "Custom", path: null },
] as const;

export interface HeatModeButtonsProps {
  mode: number;
  onSelect(code: number): void;
}

// "Heat mode" and the six mode buttons with their glyphs; the current mode highlighted.
export function HeatModeButtons({ mode, onSelect }: HeatModeButtonsProps) {
  return (
    <div className={styles.row} role="group" aria-label="Heat mode">
      <span className={styles.label}>Heat mode</span>
      {HEAT_MODES.map((m) => (
        <button
          key={m.code}
          type="button"
          className={styles.chip}
          aria-pressed={m.code === mode}
          onClick={() => onSelect(m.code)}
        >
          {m.path && (
            <svg className={styles.glyph} viewBox="0 0 22 12" aria-hidden="true">
              <path d={m.path} fill="none" stroke="currentColor" strokeWidth="2" />
            </svg>
          )}
          {m.name}
        </button>
      ))}
    </div>
  );
}
