import type { PrivacyField, SocialIdentity } from "../contract/social";
import { Switch } from "../settings/Switch";
import styles from "./PrivacyToggles.module.css";
import pane from "./Pane.module.css";
import { PRIVACY_NOTE, PRIVACY_ROWS } from "./privacyFields";

export interface PrivacyTogglesProps {
  identity: SocialIdentity;
  /** An action is running: nothing can be changed. */
  busy: boolean;
  onChange: (field: PrivacyField, on: boolean) => void;
}

// The five privacy switches and the note about names under them. The two name switches
// only apply while friends may see the profiles, so they wait for that one.
export function PrivacyToggles({ identity, busy, onChange }: PrivacyTogglesProps) {
  return (
    <>
      <ul className={styles.list}>
        {PRIVACY_ROWS.map((row) => {
          const blocked = row.needsPublish && !identity.publishProfiles;
          const classes = [styles.row, row.needsPublish && styles.dependent, blocked && styles.off];
          return (
            <li key={row.field} className={classes.filter(Boolean).join(" ")}>
              <span className={styles.label} aria-hidden="true">
                {row.label}
              </span>
              <Switch
                checked={identity[row.field]}
                label={row.label}
                disabled={busy || blocked}
                onChange={(on) => onChange(row.field, on)}
              />
            </li>
          );
        })}
      </ul>
      <p className={pane.note}>{PRIVACY_NOTE}</p>
    </>
  );
}
