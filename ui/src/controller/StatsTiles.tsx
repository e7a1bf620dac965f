import styles from "./StatsTiles.module.css";
import { statTiles, type RigStats } from "./stats";

// The body of the "Stats" sheet: seven tiles, or the note while the rig has sent none.
export function StatsTiles({ stats }: { stats: RigStats | null }) {
  if (!stats) return <p>No stats yet. Complete a heating session to see them.</p>;
  return (
    <ul className={styles.grid} aria-label="Rig stats">
      {statTiles(stats).map((t) => (
        <li key={t.label} className={styles.tile}>
          <div className={styles.value}>{t.value}</div>
          <div className={styles.label}>{t.label}</div>
        </li>
      ))}
    </ul>
  );
}
