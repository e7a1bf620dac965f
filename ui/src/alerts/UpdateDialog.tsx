import type { UpdateState } from "./alertsState";
import styles from "./AlertDialogBody.module.css";
import { updateDialogView } from "./updateDialogView";

interface Props {
  update: UpdateState;
  onAccept: () => void;
  onLater: () => void;
}

// A newer release: its version and notes, "Update" (in place, with a progress bar while it
// downloads) or "Download" (by hand, with the note how), and "Later".
export function UpdateDialog({ update, onAccept, onLater }: Props) {
  const view = updateDialogView(update);
  return (
    <div className={styles.body}>
      <h2 className={styles.title} id="update-title">
        Update available
      </h2>
      <p className={styles.text}>
        Version <strong>{update.versionName}</strong> is ready to install.
      </p>
      {update.changelog && (
        <pre className={styles.notes} aria-label="Release notes">
          {update.changelog}
        </pre>
      )}
      {view.note && <p className={styles.note}>{view.note}</p>}
      {view.progressText && (
        <div className={styles.progress}>
          <div
            className={styles.track}
            role="progressbar"
            aria-label="Download progress"
            aria-valuemin={0}
            aria-valuemax={100}
            aria-valuenow={view.progressPercent}
          >
            <div className={styles.fill} style={{ width: `${view.progressPercent}%` }} />
          </div>
          <span>{view.progressText}</span>
        </div>
      )}
      <div className={styles.buttons}>
        <button
          type="button"
          className={styles.button}
          disabled={view.buttonsDisabled}
          onClick={onLater}
        >
          Later
        </button>
        <button
          type="button"
          className={styles.primary}
          disabled={view.buttonsDisabled}
          onClick={onAccept}
        >
          {view.primaryLabel}
        </button>
      </div>
    </div>
  );
}
