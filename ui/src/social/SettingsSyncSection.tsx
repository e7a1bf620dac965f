import { usePage } from "../host/store";
import styles from "./Pane.module.css";
import { PRIVACY_ROWS } from "./privacyFields";

const SYNC_LABEL = PRIVACY_ROWS.find((row) => row.field === "syncAppSettings")?.label ?? "";

export interface SettingsSyncSectionProps {
  /** The account's settings sync switch. */
  syncOn: boolean;
  /** The last sync failure, until the next success. */
  error: string | null;
}

// What settings sync does for this account, and its last failure.
export function SettingsSyncSection({ syncOn, error }: SettingsSyncSectionProps) {
  return (
    <section className={styles.section} aria-labelledby="social-settings-sync">
      <h3 id="social-settings-sync" className={styles.sectionTitle}>
        App settings
      </h3>
      <p className={styles.placeholder}>
        {syncOn
          ? "Advanced Stealth, auto connect and the low battery warning follow this account to every computer signed in to it."
          : `Turn on “${SYNC_LABEL}” under Account, and Advanced Stealth, auto connect and the low battery warning follow this account to every computer signed in to it.`}
      </p>
      {syncOn && error && (
        <p className={`${styles.error} ${styles.section}`} role="status">
          {error}
        </p>
      )}
    </section>
  );
}

// The section fed from the page store.
export function SettingsSyncPanel({ syncOn }: { syncOn: boolean }) {
  const error = usePage((s) => s.settingsSync?.error ?? null);
  return <SettingsSyncSection syncOn={syncOn} error={error} />;
}
