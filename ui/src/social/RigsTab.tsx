import { useEffect, useId, useState } from "react";
import type { RigEntry, RigsState } from "../contract/rigs";
import { LoadingBar } from "./LoadingBar";
import styles from "./Pane.module.css";
import own from "./RigsTab.module.css";
import { typedNickname } from "./profileForms";
import type { RigsHost } from "./rigsHost";

export interface RigsTabProps {
  host: RigsHost;
  /** Friends see rig names: the rename editor says so. */
  showDeviceNames: boolean;
}

// The "Rigs & Sync" tab of the profile pane: the manual sync and "Your rigs", drawn as the host
// reports them. The list loads with the pane (profile_load), and failures show in the pane's
// one error line.
export function RigsTab({ host, showDeviceNames }: RigsTabProps) {
  const rigs = useRigsState(host);
  const ids = useId();
  return (
    <div>
      {rigs?.notice && (
        <p className={own.notice} role="status">
          {rigs.notice}
        </p>
      )}
      <section className={styles.section} aria-labelledby={`${ids}-sync`}>
        <h3 id={`${ids}-sync`} className={styles.sectionTitle}>
          Sync
        </h3>
        <p className={styles.note}>
          Your stats and profiles go up on their own while a rig is connected. This pushes whatever
          is on the rig right now.
        </p>
        <div className={styles.actions}>
          <button
            type="button"
            className={styles.primary}
            disabled={!rigs?.syncEnabled}
            onClick={() => void host.syncNow()}
          >
            {rigs?.syncLabel ?? "Connect a rig first"}
          </button>
        </div>
      </section>
      <section className={styles.section} aria-labelledby={`${ids}-rigs`}>
        <h3 id={`${ids}-rigs`} className={styles.sectionTitle}>
          Your rigs
        </h3>
        {!rigs || rigs.loading ? (
          <LoadingBar label="Loading your rigs…" />
        ) : rigs.devices.length === 0 ? (
          <p className={styles.placeholder}>
            Nothing here yet. Connect a rig and it appears after the first sync.
          </p>
        ) : (
          <ul className={own.list}>
            {rigs.devices.map((rig) => (
              <RigRow
                key={rig.id}
                rig={rig}
                busy={rigs.busy}
                host={host}
                showDeviceNames={showDeviceNames}
              />
            ))}
          </ul>
        )}
        <p className={styles.note}>
          This only touches what the account has stored. The rig itself keeps its own counters
          either way.
        </p>
      </section>
    </div>
  );
}

// Listens first, then asks, so no change falls between the two.
function useRigsState(host: RigsHost): RigsState | null {
  const [rigs, setRigs] = useState<RigsState | null>(null);
  useEffect(() => {
    let heard = false;
    const stop = host.onState((s) => {
      heard = true;
      setRigs(s);
    });
    host.getState().then(
      (s) => {
        if (!heard) setRigs(s);
      },
      () => undefined,
    );
    return stop;
  }, [host]);
  return rigs;
}

interface RowProps {
  rig: RigEntry;
  busy: boolean;
  host: RigsHost;
  showDeviceNames: boolean;
}

function RigRow({ rig, busy, host, showDeviceNames }: RowProps) {
  const [mode, setMode] = useState<"view" | "rename" | "remove">("view");
  // Pressed, then working once the host reports the pane busy.
  const [removing, setRemoving] = useState<"no" | "pressed" | "working">("no");
  const label = rig.nickname ?? rig.typeLabel;
  // The danger box stays up with "Working…" until the removal ends.
  useEffect(() => {
    if (removing === "pressed" && busy) setRemoving("working");
    if (removing === "working" && !busy) {
      setRemoving("no");
      setMode("view");
    }
  }, [removing, busy]);

  if (mode === "rename")
    return (
      <li className={own.rig}>
        <RenameEditor
          rig={rig}
          busy={busy}
          showDeviceNames={showDeviceNames}
          onSave={(name) => {
            host.rename(rig.id, name);
            setMode("view");
          }}
          onCancel={() => setMode("view")}
        />
      </li>
    );
  return (
    <li className={own.rig} aria-label={label}>
      <div className={own.head}>
        <span className={own.rigName}>{label}</span>
        {rig.nickname && <span className={own.tag}>{rig.typeLabel}</span>}
      </div>
      <p className={own.detail}>{rig.detail}</p>
      <div className={own.buttons}>
        <button
          type="button"
          className={styles.small}
          disabled={busy}
          onClick={() => setMode("rename")}
        >
          Rename
        </button>
        <button
          type="button"
          className={styles.small}
          disabled={!rig.canFix}
          title={rig.canFix || rig.fixing ? undefined : "Connect this rig to fix its stats"}
          onClick={() => host.fixStats(rig.id)}
        >
          {rig.fixing ? "Fixing…" : "Fix stats"}
        </button>
        <button
          type="button"
          className={`${styles.small} ${styles.quiet}`}
          disabled={busy}
          onClick={() => setMode("remove")}
        >
          Remove
        </button>
      </div>
      {mode === "remove" && (
        <div className={styles.dangerBox} role="group" aria-label={`Remove ${label}`}>
          <p>
            Deletes this rig&apos;s stats, its daily history and the profiles your friends can see.
            It can&apos;t be undone.
          </p>
          <div className={styles.actions}>
            <button
              type="button"
              className={styles.danger}
              disabled={busy}
              onClick={() => {
                setRemoving("pressed");
                host.remove(rig.id);
              }}
            >
              {removing !== "no" ? "Working…" : "Yes, remove it"}
            </button>
            <button type="button" disabled={busy} onClick={() => setMode("view")}>
              Cancel
            </button>
          </div>
        </div>
      )}
    </li>
  );
}

interface EditorProps {
  rig: RigEntry;
  busy: boolean;
  showDeviceNames: boolean;
  onSave: (name: string) => void;
  onCancel: () => void;
}

function RenameEditor({ rig, busy, showDeviceNames, onSave, onCancel }: EditorProps) {
  const [name, setName] = useState(rig.nickname ?? "");
  const ids = useId();
  return (
    <form
      className={own.editor}
      onSubmit={(e) => {
        e.preventDefault();
        onSave(name);
      }}
    >
      <label htmlFor={`${ids}-name`} className={styles.note}>
        Name for {rig.typeLabel}
      </label>
      <input
        id={`${ids}-name`}
        className={styles.field}
        value={name}
        placeholder={rig.typeLabel}
        autoFocus
        onChange={(e) => setName(typedNickname(e.target.value))}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.stopPropagation();
            onCancel();
          }
        }}
      />
      {showDeviceNames && <p className={styles.note}>Friends can see this</p>}
      <div className={styles.actions}>
        <button type="submit" className={`${styles.small} ${styles.primary}`} disabled={busy}>
          Save
        </button>
        <button type="button" className={styles.small} onClick={onCancel}>
          Cancel
        </button>
      </div>
    </form>
  );
}
