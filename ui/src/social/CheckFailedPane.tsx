import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";
import type { SocialHost } from "./socialHost";

export interface CheckFailedPaneProps {
  error: string | null;
  host: Pick<SocialHost, "retry">;
}

// The account stored on this device could not be checked: it stays, and the check can be
// tried again. There is no way to a new account from here, which would replace this one.
export function CheckFailedPane({ error, host }: CheckFailedPaneProps) {
  return (
    <section className={styles.card} aria-labelledby="social-check-failed">
      <ErrorLine error={error} />
      <h2 id="social-check-failed" className={styles.title}>
        Couldn't check your account
      </h2>
      <p className={styles.body}>
        Your account is still on this device. Check the connection and try again.
      </p>
      <div className={styles.actions}>
        <button type="button" className={styles.primary} onClick={host.retry}>
          Try again
        </button>
      </div>
    </section>
  );
}
