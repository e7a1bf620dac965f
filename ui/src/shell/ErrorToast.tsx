import styles from "./ErrorToast.module.css";

export interface ErrorToastProps {
  error: string | null;
  onDismiss: () => void;
}

// The last connection error with its close button; the host clears it after 7 s.
export function ErrorToast({ error, onDismiss }: ErrorToastProps) {
  if (!error) return null;
  return (
    <div className={styles.toast} role="alert">
      <span className={styles.text}>{error}</span>
      <button
        type="button"
        className={styles.close}
        aria-label="Dismiss"
        title="Dismiss"
        onClick={onDismiss}
      >
        ×
      </button>
    </div>
  );
}
