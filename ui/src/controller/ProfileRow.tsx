import type { CSSProperties } from "react";
import styles from "./Controls.module.css";
import { isLight, profileColor } from "./profileColors";

export interface ProfileRowProps {
  profile: number;
  // Names of profiles 1–5 when loaded, for the tooltips.
  names?: (string | null)[] | null;
  onSelect(profile: number): void;
}

// "Profile" and the five profile buttons; the active one in its profile's colours.
export function ProfileRow({ profile, names, onSelect }: ProfileRowProps) {
  return (
    <div className={styles.row} role="group" aria-label="Profile">
      <span className={styles.label}>Profile</span>
      {[1, 2, 3, 4, 5].map((n) => {
        const active = n === profile;
        const color = profileColor(n);
        const style = active
          ? ({ "--chip-fill": color.fill, "--chip-text": color.text } as CSSProperties)
          : undefined;
        const ring = active && isLight(color) ? styles.ring : "";
        return (
          <button
            key={n}
            type="button"
            className={`${styles.chip} ${ring}`}
            style={style}
            aria-pressed={active}
            title={names?.[n - 1] ?? undefined}
            onClick={() => onSelect(n)}
          >
            {n}
          </button>
        );
      })}
    </div>
  );
}
