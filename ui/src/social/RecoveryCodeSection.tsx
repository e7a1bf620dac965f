import { useState } from "react";
import styles from "./Pane.module.css";
import { maskRecoveryCode } from "./recoveryCode";
import type { SocialHost } from "./socialHost";
import { SOCIAL_COPIED_MS, useCopied } from "./useCopied";

// Every recovery code has this shape; masked, it shows only the group separators.
const CODE_SHAPE = "XXXXX-XXXXX-XXXXX-XXXXX";

export interface RecoveryCodeSectionProps {
  host: Pick<SocialHost, "recoveryCode" | "reportError" | "copyText">;
}

// The stored recovery code, hidden until asked for. The page holds the code only while it
// is shown; copying a hidden code fetches it for that one copy. A code the host could not
// read (the secret store gave no answer) is refused, and the host's error line says why.
export function RecoveryCodeSection({ host }: RecoveryCodeSectionProps) {
  const [shown, setShown] = useState<string | null>(null);
  const { copied, copy } = useCopied(host.copyText, SOCIAL_COPIED_MS);
  const show = () => void host.recoveryCode().then(setShown, () => undefined);
  const onCopy = async () => {
    let code = shown;
    if (code === null) {
      try {
        code = await host.recoveryCode();
      } catch {
        return;
      }
    }
    const ok = code !== null && (await copy(code));
    if (!ok) host.reportError("Couldn't copy. Select it and copy by hand.");
  };
  return (
    <section className={styles.section} aria-labelledby="social-recovery">
      <h3 id="social-recovery" className={styles.sectionTitle}>
        Recovery code
      </h3>
      <div className={styles.codeRow}>
        <output
          className={styles.code}
          aria-label={shown ? "Your recovery code" : "Your recovery code, hidden"}
        >
          {shown ?? maskRecoveryCode(CODE_SHAPE)}
        </output>
        <div className={styles.buttons}>
          <button
            type="button"
            className={styles.small}
            onClick={shown ? () => setShown(null) : show}
          >
            {shown ? "Hide" : "Show"}
          </button>
          <button type="button" className={styles.small} onClick={() => void onCopy()}>
            {copied ? "Copied" : "Copy"}
          </button>
        </div>
      </div>
      <p className={styles.note}>
        The only way back in on another phone. There's no email to reset it.
      </p>
    </section>
  );
}
