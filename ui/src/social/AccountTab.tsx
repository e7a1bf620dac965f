import { useState } from "react";
import type { SocialIdentity } from "../contract/social";
import styles from "./Pane.module.css";
import { PrivacyToggles } from "./PrivacyToggles";
import { RecoveryCodeSection } from "./RecoveryCodeSection";
import type { SocialHost } from "./socialHost";

export interface AccountTabProps {
  identity: SocialIdentity;
  busy: boolean;
  hasRecoveryCode: boolean;
  host: Pick<
    SocialHost,
    "setPrivacy" | "recoveryCode" | "reportError" | "copyText" | "signOut" | "deleteAccount"
  >;
}

// The account's privacy, its recovery code, signing out and deleting it.
export function AccountTab({ identity, busy, hasRecoveryCode, host }: AccountTabProps) {
  const [confirming, setConfirming] = useState(false);
  const [deleting, setDeleting] = useState(false);
  const deleteAccount = () => {
    setDeleting(true);
    void host.deleteAccount().finally(() => setDeleting(false));
  };
  return (
    <>
      <section className={styles.section} aria-labelledby="social-account-privacy">
        <h3 id="social-account-privacy" className={styles.sectionTitle}>
          Privacy
        </h3>
        <PrivacyToggles identity={identity} busy={busy} onChange={host.setPrivacy} />
      </section>
      {hasRecoveryCode && <RecoveryCodeSection host={host} />}
      <div className={styles.section}>
        <button type="button" disabled={busy} onClick={host.signOut}>
          Sign out this device
        </button>
      </div>
      <div className={styles.section}>
        <button
          type="button"
          className={`${styles.link} ${styles.dangerLink}`}
          aria-expanded={confirming}
          disabled={busy}
          onClick={() => setConfirming(true)}
        >
          Delete my account
        </button>
        {confirming && (
          <div className={styles.dangerBox} role="group" aria-label="Delete my account">
            <p>
              This erases your profile, devices, stats, friends and leaderboard entries everywhere.
              It cannot be undone.
            </p>
            <div className={styles.actions}>
              <button
                type="button"
                className={styles.danger}
                disabled={busy || deleting}
                onClick={deleteAccount}
              >
                {deleting ? "Deleting…" : "Yes, delete everything"}
              </button>
              {/* The safe choice takes the focus when the box opens. */}
              <button
                type="button"
                disabled={busy || deleting}
                onClick={() => setConfirming(false)}
                autoFocus
              >
                Cancel
              </button>
            </div>
          </div>
        )}
      </div>
    </>
  );
}
