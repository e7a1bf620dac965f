import { useState } from "react";
import type { RemoteKey, RemoteScope, RemoteState } from "../contract/remote";
import { CopyButton } from "./CopyButton";
import pane from "./Pane.module.css";
import { canMakeKey, cutKeyName, KEY_LIMIT } from "./remoteFormat";
import type { RemoteHost } from "./remoteHost";
import styles from "./RemotePane.module.css";
import { DEFAULT_SCOPE, REMOTE_SCOPES } from "./remoteScopes";

export interface ApiKeysProps {
  state: RemoteState;
  host: Pick<RemoteHost, "createKey" | "revokeKey" | "forgetFreshKey" | "copyText">;
}

// The remote keys: the one just made (shown once), the list with deletion behind a
// confirmation, and the form that makes a key.
export function ApiKeys({ state, host }: ApiKeysProps) {
  const [name, setName] = useState("");
  const [scope, setScope] = useState<RemoteScope>(DEFAULT_SCOPE);
  const [confirming, setConfirming] = useState<string | null>(null);
  const atLimit = state.keys.length >= KEY_LIMIT;
  const allowed = canMakeKey({
    ack: state.ack,
    busy: state.busy,
    name,
    keys: state.keys.length,
  });
  const locked = !state.ack || state.busy;
  const makeKey = () => {
    if (!allowed) return;
    void host.createKey(name.trim(), scope).then((ok) => ok && setName(""));
  };
  const revoke = (id: string) => {
    setConfirming(null);
    host.revokeKey(id);
  };
  const chosen = REMOTE_SCOPES.find((s) => s.value === scope) ?? REMOTE_SCOPES[1];
  return (
    <section aria-labelledby="remote-keys">
      <h3 id="remote-keys" className={pane.sectionTitle}>
        API keys
      </h3>
      {state.fresh && (
        <div className={styles.fresh} role="group" aria-label="New key">
          <p>
            Your key for <strong>{state.fresh.name}</strong>. Copy it now, it won't be shown again.
          </p>
          <code id="remote-fresh-key" className={`${styles.mono} ${styles.freshKey}`}>
            {state.fresh.key}
          </code>
          <div className={pane.actions}>
            <CopyButton
              text={state.fresh.key}
              copyText={host.copyText}
              className={pane.primary}
              describedBy="remote-fresh-key"
            />
            <button type="button" onClick={host.forgetFreshKey}>
              Done
            </button>
          </div>
        </div>
      )}
      {state.loading ? (
        <p className={pane.placeholder}>Loading…</p>
      ) : state.keys.length === 0 ? (
        <p className={pane.placeholder}>No keys yet.</p>
      ) : (
        <ul className={styles.list} aria-label="Your keys">
          {state.keys.map((k) => (
            <KeyRow
              key={k.id}
              item={k}
              busy={state.busy}
              confirming={confirming === k.id}
              onDelete={() => setConfirming(k.id)}
              onConfirm={() => revoke(k.id)}
              onKeep={() => setConfirming(null)}
            />
          ))}
        </ul>
      )}
      <form
        className={styles.form}
        onSubmit={(e) => {
          e.preventDefault();
          makeKey();
        }}
      >
        <input
          className={pane.field}
          aria-label="Key name"
          placeholder="Name it, like Home Assistant"
          value={name}
          onChange={(e) => setName(cutKeyName(e.target.value))}
          autoCorrect="off"
          autoCapitalize="off"
          autoComplete="off"
          spellCheck={false}
          disabled={locked}
        />
        <fieldset className={styles.scopes} role="radiogroup" aria-labelledby="remote-scope-legend">
          <legend id="remote-scope-legend">What the key can do</legend>
          <div className={styles.choices}>
            {REMOTE_SCOPES.map((s) => {
              const classes = [
                styles.choice,
                s.dangerous && styles.fire,
                s.value === scope && styles.checked,
                locked && styles.disabled,
              ];
              return (
                <label key={s.value} className={classes.filter(Boolean).join(" ")}>
                  <input
                    type="radio"
                    name="remote-scope"
                    value={s.value}
                    checked={s.value === scope}
                    disabled={locked}
                    onChange={() => setScope(s.value)}
                  />
                  {s.label}
                </label>
              );
            })}
          </div>
          <p className={pane.note}>{chosen.note}</p>
        </fieldset>
        <div>
          <button type="submit" className={pane.primary} disabled={!allowed}>
            Make key
          </button>
        </div>
        {atLimit && (
          <p className={styles.limit}>
            That's the limit of {KEY_LIMIT}. Delete one to make another.
          </p>
        )}
      </form>
    </section>
  );
}

interface KeyRowProps {
  item: RemoteKey;
  busy: boolean;
  confirming: boolean;
  onDelete: () => void;
  onConfirm: () => void;
  onKeep: () => void;
}

function KeyRow({ item, busy, confirming, onDelete, onConfirm, onKeep }: KeyRowProps) {
  const nameId = `remote-key-${item.id}`;
  return (
    <li className={styles.item} aria-label={item.name}>
      <div className={styles.itemText}>
        <div id={nameId} className={styles.itemName}>
          {item.name}
        </div>
        <div className={styles.itemLine}>
          {item.scopeLabel + " · …" + item.hint + " · " + item.usage}
        </div>
      </div>
      <div className={styles.itemButtons}>
        {confirming ? (
          <>
            <button
              type="button"
              className={`${pane.small} ${pane.danger}`}
              aria-describedby={nameId}
              disabled={busy}
              onClick={onConfirm}
            >
              Delete
            </button>
            {/* The safe choice takes the focus, so a second key press keeps the key. */}
            <button type="button" className={pane.small} onClick={onKeep} autoFocus>
              Keep
            </button>
          </>
        ) : (
          <button
            type="button"
            className={pane.small}
            aria-describedby={nameId}
            disabled={busy}
            onClick={onDelete}
          >
            Delete
          </button>
        )}
      </div>
    </li>
  );
}
