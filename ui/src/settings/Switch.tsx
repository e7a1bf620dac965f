import styles from "./Switch.module.css";

export interface SwitchProps {
  checked: boolean;
  /** Accessible name. */
  label: string;
  disabled?: boolean;
  onChange: (checked: boolean) => void;
}

// An on/off switch.
export function Switch({ checked, label, disabled, onChange }: SwitchProps) {
  return (
    <button
      type="button"
      role="switch"
      className={styles.switch}
      aria-checked={checked}
      aria-label={label}
      disabled={disabled}
      onClick={() => onChange(!checked)}
    >
      <span className={styles.knob} aria-hidden="true" />
    </button>
  );
}
