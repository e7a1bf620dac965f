import styles from "./LoadingBar.module.css";

// A moving bar with its line of text, for waits of unknown length.
export function LoadingBar({ label }: { label: string }) {
  return (
    <div className={styles.wrap} role="status">
      <p className={styles.label}>{label}</p>
      <div className={styles.track} role="progressbar" aria-label={label}>
        <span className={styles.moving} />
      </div>
    </div>
  );
}
