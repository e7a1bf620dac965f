import styles from "./ActivityNotice.module.css";

// What a script or remote command just did ("Local set profile 2 to 420°F"); the host
// clears it after 4 s.
export function ActivityNotice({ text }: { text: string | null }) {
  if (!text) return null;
  return (
    <div className={styles.notice} role="status" data-testid="activity-notice">
      <span>{text}</span>
    </div>
  );
}
