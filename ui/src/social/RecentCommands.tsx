import type { RemoteActivity } from "../contract/remote";
import pane from "./Pane.module.css";
import { activityDetail } from "./remoteFormat";
import styles from "./RemotePane.module.css";

export interface RecentCommandsProps {
  activity: RemoteActivity[];
  loading: boolean;
  busy: boolean;
  onRefresh: () => void;
}

// The commands that came in lately, newest first, with how each ended.
export function RecentCommands({ activity, loading, busy, onRefresh }: RecentCommandsProps) {
  return (
    <section aria-labelledby="remote-recent">
      <div className={styles.headLine}>
        <h3 id="remote-recent" className={pane.sectionTitle}>
          Recent commands
        </h3>
        <button
          type="button"
          className={`${pane.quiet} ${pane.small}`}
          disabled={busy}
          onClick={onRefresh}
        >
          Refresh
        </button>
      </div>
      {activity.length === 0 ? (
        !loading && <p className={pane.placeholder}>Nothing yet.</p>
      ) : (
        <ul className={styles.list} aria-label="Recent commands">
          {activity.map((a) => (
            <li key={a.id} className={styles.item}>
              <div className={styles.itemText}>
                <div className={styles.activityTop}>
                  <span className={styles.itemName}>{a.source}</span> {a.description}
                </div>
                <div className={styles.itemLine}>{activityDetail(a)}</div>
              </div>
              <span className={styles.status} data-status={a.status}>
                {a.statusLabel}
              </span>
            </li>
          ))}
        </ul>
      )}
      <p className={pane.note}>
        Shows the last 15 minutes; older commands are deleted. “Missed” means the app wasn't
        listening, so it was dropped rather than run late.
      </p>
    </section>
  );
}
