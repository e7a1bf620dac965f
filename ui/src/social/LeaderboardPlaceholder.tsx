import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";

// The boards are not in this version yet; say so rather than show an empty table.
export function LeaderboardPlaceholder({ error }: { error: string | null }) {
  return (
    <section className={styles.card} aria-labelledby="social-leaderboard">
      <ErrorLine error={error} />
      <h2 id="social-leaderboard" className={styles.title}>
        Leaderboard
      </h2>
      <p className={styles.placeholder}>
        Leaderboards aren't in this version of the app yet. Your account is ready for them, and your
        privacy choices under Profile already apply.
      </p>
    </section>
  );
}
