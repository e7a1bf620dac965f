import { useState } from "react";
import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";
import { isValidRecoveryCode, normalizeRecoveryCode } from "./recoveryCode";
import type { SocialHost } from "./socialHost";

export interface RestorePaneProps {
  busy: boolean;
  error: string | null;
  host: Pick<SocialHost, "signIn" | "back">;
}

// Signing this device in to an existing account with its recovery code. The field shows
// the normalised code as it is typed or pasted.
export function RestorePane({ busy, error, host }: RestorePaneProps) {
  const [code, setCode] = useState("");
  const valid = isValidRecoveryCode(code);
  const signIn = () => {
    if (!valid || busy) return;
    void host.signIn(code).then((ok) => ok && setCode(""));
  };
  return (
    <section className={styles.card} aria-labelledby="social-restore">
      <ErrorLine error={error} />
      <h2 id="social-restore" className={styles.title}>
        Enter your recovery code
      </h2>
      <p className={styles.body}>
        This signs this device in to an account you already made. You can be signed in on as many
        devices as you like at once.
      </p>
      <form
        onSubmit={(e) => {
          e.preventDefault();
          signIn();
        }}
      >
        <input
          className={styles.codeField}
          aria-label="Recovery code"
          placeholder="XXXXX-XXXXX-XXXXX-XXXXX"
          value={code}
          onChange={(e) => setCode(normalizeRecoveryCode(e.target.value))}
          autoCapitalize="characters"
          autoCorrect="off"
          autoComplete="off"
          spellCheck={false}
          disabled={busy}
        />
        <div className={styles.actions}>
          <button type="submit" className={styles.primary} disabled={!valid || busy}>
            {busy ? "Signing in…" : "Sign in"}
          </button>
          <button type="button" className={styles.link} disabled={busy} onClick={host.back}>
            Back
          </button>
        </div>
      </form>
    </section>
  );
}
