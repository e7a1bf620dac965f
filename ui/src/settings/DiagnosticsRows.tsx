import { useEffect, useRef, useState } from "react";
import { SettingsRow } from "./SettingsRow";
import styles from "./DiagnosticsRows.module.css";

export interface DiagnosticsRowsProps {
  /** The host's save dialog and file: where it was saved, or null when the user cancelled. */
  onSave: () => Promise<{ path: string } | null>;
  onOpenLogFolder: () => Promise<unknown>;
}

type Outcome = { kind: "saved"; path: string } | { kind: "failed"; text: string } | null;

// "Save diagnostics…" (a file a user can send when something goes wrong) and "Open the log
// folder"; below them where the file went, or why it did not.
export function DiagnosticsRows({ onSave, onOpenLogFolder }: DiagnosticsRowsProps) {
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  const settle = (next: Outcome | undefined) => {
    if (!alive.current) return;
    setBusy(false);
    if (next !== undefined) setOutcome(next);
  };
  const save = () => {
    setBusy(true);
    onSave().then(
      (saved) => settle(saved ? { kind: "saved", path: saved.path } : undefined),
      (e: Error) => settle({ kind: "failed", text: e.message }),
    );
  };
  const openFolder = () => {
    onOpenLogFolder().catch((e: Error) => settle({ kind: "failed", text: e.message }));
  };

  return (
    <SettingsRow
      label="Diagnostics"
      note="A file to send when something goes wrong, without your secrets"
      below={
        <>
          <div className={styles.buttons}>
            <button type="button" className={styles.button} disabled={busy} onClick={save}>
              Save diagnostics…
            </button>
            <button type="button" className={styles.button} onClick={openFolder}>
              Open the log folder
            </button>
          </div>
          <p className={styles.outcome} role="status">
            {outcome?.kind === "saved" && (
              <>
                Saved to <span className={styles.path}>{outcome.path}</span>
              </>
            )}
            {outcome?.kind === "failed" && outcome.text}
          </p>
        </>
      }
    />
  );
}
