import { formatTotalTime, heatModeLabel } from "./statsFormat";
import styles from "./StatsSheet.module.css";

/** The rig's lifetime statistics as the rig record carries them. */
export interface RigStats {
  favoriteTempF: number;
  totalHeatingCycles: number;
  mostCyclesInADay: number;
  totalChargeCycles: number;
  favoriteHeatingProfile: number;
  favoriteHoldTime: number;
  totalTimeSeconds: number;
}

// The body of the "Stats" sheet: the rig's lifetime statistics as seven tiles.
export function StatsSheet({ stats }: { stats: RigStats | null }) {
  if (!stats)
    return <p className={styles.empty}>No stats yet. Complete a heating session to see them.</p>;
  const tiles: [string, string][] = [
    [`${stats.favoriteTempF}°F`, "Favorite temp"],
    [stats.totalHeatingCycles.toLocaleString(), "Total cycles"],
    [String(stats.mostCyclesInADay), "Most in a day"],
    [String(stats.totalChargeCycles), "Charge cycles"],
    [heatModeLabel(stats.favoriteHeatingProfile), "Favorite profile"],
    [`${stats.favoriteHoldTime}s`, "Favorite hold"],
    [formatTotalTime(stats.totalTimeSeconds), "Total time"],
  ];
  return (
    <dl className={styles.grid}>
      {tiles.map(([value, label]) => (
        <div key={label} className={styles.tile}>
          <dt className={styles.label}>{label}</dt>
          <dd className={styles.value}>{value}</dd>
        </div>
      ))}
    </dl>
  );
}
