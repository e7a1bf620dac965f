import type { SocialIdentity } from "../contract/social";
import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";
import { PrivacyToggles } from "./PrivacyToggles";
import type { SocialHost } from "./socialHost";
import { SOCIAL_COPIED_MS, useCopied } from "./useCopied";

export interface ShowCodePaneProps {
  code: string;
  identity: SocialIdentity | null;
  busy: boolean;
  error: string | null;
  host: Pick<SocialHost, "codeSaved" | "setPrivacy" | "reportError" | "copyText">;
}

// The account was just made: its recovery code, shown this once, and the privacy switches.
export function ShowCodePane({ code, identity, busy, error, host }: ShowCodePaneProps) {
  const { copied, copy } = useCopied(host.copyText, SOCIAL_COPIED_MS);
  const onCopy = () =>
    void copy(code).then(
      (ok) => ok || host.reportError("Couldn't copy. Select the code and copy it by hand."),
    );
  return (
    <section className={styles.card} aria-labelledby="social-show-code">
      <ErrorLine error={error} />
      <h2 id="social-show-code" className={styles.title}>
        Save this code
      </h2>
      <p className={styles.body}>
        This is the only way back into your account on another phone, or on this one if you clear
        your browser data. There is no email to reset it with, so if you lose it the account is
        gone.
      </p>
      <output className={styles.bigCode} aria-label="Your recovery code">
        {code}
      </output>
      <div className={styles.actions}>
        <button type="button" className={styles.primary} onClick={onCopy}>
          {copied ? "Copied" : "Copy code"}
        </button>
      </div>
      <section className={styles.section} aria-labelledby="social-show-code-privacy">
        <h3 id="social-show-code-privacy" className={styles.sectionTitle}>
          Privacy
        </h3>
        <p className={styles.note}>All of these are yours to change later, under Profile.</p>
        {identity && <PrivacyToggles identity={identity} busy={busy} onChange={host.setPrivacy} />}
      </section>
      <div className={styles.actions}>
        <button type="button" className={styles.quiet} disabled={busy} onClick={host.codeSaved}>
          I've saved it
        </button>
      </div>
    </section>
  );
}
