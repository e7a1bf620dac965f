import styles from "./AlertDialogBody.module.css";

interface Props {
  battery: number;
  onClose: () => void;
  onDontShowAgain: () => void;
}

function BatteryIcon() {
  return (
    <svg width="22" height="14" viewBox="0 0 22 14" aria-hidden="true">
      <rect
        x="1"
        y="1"
        width="17"
        height="12"
        rx="2"
        fill="none"
        stroke="#dc2626"
        strokeWidth="2"
      />
      <rect x="19" y="4.5" width="2" height="5" rx="1" fill="#dc2626" />
      <rect x="3.5" y="3.5" width="3.5" height="7" rx="1" fill="#dc2626" />
    </svg>
  );
}

// The low-battery warning. "OK" (like Escape and a click outside) closes it; "Don't show
// again" also stores the choice.
export function LowBatteryDialog({ battery, onClose, onDontShowAgain }: Props) {
  return (
    <div className={styles.body}>
      <h2 className={styles.title} id="low-battery-title">
        <BatteryIcon />
        Low battery
      </h2>
      <p className={styles.text}>
        Your Switch is at <strong>{battery}%</strong> battery remaining.
      </p>
      <div className={styles.buttons}>
        <button type="button" className={styles.button} onClick={onDontShowAgain}>
          Don&apos;t show again
        </button>
        <button type="button" className={styles.primary} onClick={onClose}>
          OK
        </button>
      </div>
    </div>
  );
}
