import styles from "./Pane.module.css";

// The one error line of a pane; nothing while there is no error.
export function ErrorLine({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <p className={styles.error} role="alert">
      {error}
    </p>
  );
}
