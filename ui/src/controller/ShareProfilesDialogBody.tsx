import { useEffect, useState } from "react";
import type { ShareProgress, ShareRow, SharePreview } from "../contract/controller";
import { importTargets, withPreview, type ShareDialogState } from "./shareDialog";
import styles from "./ShareProfilesDialog.module.css";

export interface ShareProfilesDialogBodyProps {
  state: ShareDialogState;
  onState(state: ShareDialogState): void;
  exportRows: ShareRow[];
  progress: ShareProgress | null;
  onGenerate(slots: number[]): Promise<string>;
  onPreview(code: string): Promise<SharePreview>;
  // Rejects with the text to show when the import could not start.
  onImport(code: string, targets: { slot: number; target: number }[]): Promise<unknown>;
  onCopy(code: string): Promise<void>;
}

// The tabs and contents of the "Share profiles" dialog (the shell draws its frame and its
// "Close"; it must not close while progress.importing).
export function ShareProfilesDialogBody(props: ShareProfilesDialogBodyProps) {
  const { state, onState } = props;
  return (
    <div>
      <div className={styles.tabs} role="tablist" aria-label="Share">
        {(["export", "import"] as const).map((tab) => (
          <button
            key={tab}
            type="button"
            className={styles.tab}
            role="tab"
            aria-selected={state.tab === tab}
            onClick={() => onState({ ...state, tab })}
          >
            {tab === "export" ? "Export" : "Import"}
          </button>
        ))}
      </div>
      <div role="tabpanel">
        {state.tab === "export" ? <ExportTab {...props} /> : <ImportTab {...props} />}
      </div>
    </div>
  );
}

function ExportTab({
  state,
  onState,
  exportRows,
  onGenerate,
  onCopy,
}: ShareProfilesDialogBodyProps) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const t = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(t);
  }, [copied]);
  const slots = state.ticked.flatMap((on, i) => (on ? [i + 1] : []));
  return (
    <div className={styles.panel}>
      {exportRows.map((row) => (
        <label key={row.slot} className={styles.check}>
          <input
            type="checkbox"
            checked={state.ticked[row.slot - 1] ?? false}
            onChange={(e) => {
              const ticked = [...state.ticked];
              ticked[row.slot - 1] = e.target.checked;
              onState({ ...state, ticked });
            }}
          />
          <span>{`P${row.slot} ${row.detail}`}</span>
        </label>
      ))}
      <button
        type="button"
        onClick={() => void onGenerate(slots).then((code) => onState({ ...state, code }))}
      >
        Generate code
      </button>
      {state.code && (
        <div className={styles.line}>
          <input
            className={styles.input}
            readOnly
            aria-label="Share code"
            value={state.code}
            onClick={(e) => e.currentTarget.select()}
          />
          <button type="button" onClick={() => void onCopy(state.code).then(() => setCopied(true))}>
            {copied ? "Copied" : "Copy"}
          </button>
        </div>
      )}
    </div>
  );
}

function ImportTab({
  state,
  onState,
  progress,
  onPreview,
  onImport,
}: ShareProfilesDialogBodyProps) {
  const importing = progress?.importing ?? false;
  const finished = progress?.finished ?? false;
  const preview = state.preview;
  const [importError, setImportError] = useState<string | null>(null);
  return (
    <div className={styles.panel}>
      <div className={styles.line}>
        <input
          className={styles.input}
          aria-label="Paste code here"
          placeholder="Paste code here"
          value={state.pasted}
          onFocus={(e) => e.currentTarget.select()}
          onChange={(e) => onState({ ...state, pasted: e.target.value })}
        />
        <button
          type="button"
          onClick={() => {
            const code = state.pasted.trim();
            setImportError(null);
            onState({ ...state, preview: null });
            void onPreview(code).then(
              (p) => onState(withPreview(state, p, code)),
              (e: Error) => setImportError(e.message),
            );
          }}
        >
          Preview
        </button>
      </div>
      {preview?.error && (
        <p className={styles.error} role="alert">
          {preview.error}
        </p>
      )}
      {preview && preview.profiles.length > 0 && (
        <>
          <p className={styles.heading}>Profiles found:</p>
          {preview.profiles.map((p) => (
            <div key={p.slot} className={styles.profile}>
              <label className={styles.check}>
                <input
                  type="checkbox"
                  checked={state.importTicked[p.slot] ?? false}
                  onChange={(e) =>
                    onState({
                      ...state,
                      importTicked: { ...state.importTicked, [p.slot]: e.target.checked },
                    })
                  }
                />
                <span>{`P${p.slot} ${p.detail}`}</span>
              </label>
              {state.importTicked[p.slot] && (
                <label className={styles.target}>
                  Save to slot:
                  <select
                    className={styles.select}
                    value={state.targets[p.slot] ?? p.slot}
                    onChange={(e) =>
                      onState({
                        ...state,
                        targets: { ...state.targets, [p.slot]: Number(e.target.value) },
                      })
                    }
                  >
                    {[1, 2, 3, 4, 5].map((n) => (
                      <option key={n} value={n}>{`P${n}`}</option>
                    ))}
                  </select>
                </label>
              )}
            </div>
          ))}
          {!importing && !finished && (
            <button
              type="button"
              onClick={() => {
                setImportError(null);
                onImport(state.previewed, importTargets(state)).catch((e: Error) =>
                  setImportError(e.message),
                );
              }}
            >
              Import
            </button>
          )}
        </>
      )}
      {importError && (
        <p className={styles.error} role="alert">
          {importError}
        </p>
      )}
      {progress && (importing || finished) && <ImportProgress progress={progress} />}
    </div>
  );
}

function ImportProgress({ progress }: { progress: ShareProgress }) {
  if (progress.finished)
    return (
      <p className={styles.done} role="status">
        Done
      </p>
    );
  return (
    <div className={styles.status} role="status">
      <p>Importing profiles</p>
      <progress
        aria-label="Import progress"
        max={Math.max(progress.total, 1)}
        value={progress.done}
      />
      {progress.done > 0 && <p>{`${progress.done} / ${progress.total}`}</p>}
      <p>{progress.text}</p>
    </div>
  );
}
