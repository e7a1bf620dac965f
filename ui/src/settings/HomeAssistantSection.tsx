import { useEffect, useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import type { BrokerHostKind, HomeAssistantState } from "../contract/homeAssistant";
import {
  applyArgs,
  clearTextWarning,
  draftFrom,
  passwordNote,
  portForTls,
  statusText,
  tlsShown,
  switchedOffArgs,
  type ApplyArgs,
  type DraftProblems,
  type HomeAssistantDraft,
} from "./homeAssistantForm";
import { SettingsGroup, SettingsRow } from "./SettingsRow";
import { Switch } from "./Switch";
import sheet from "./SettingsSheet.module.css";
import styles from "./HomeAssistantSection.module.css";

const SECTION_TITLE = "Home Assistant (MQTT)";
const SWITCH_LABEL = "Show this rig in Home Assistant";
const START_LABEL = "Let Home Assistant start sessions";
const TLS_LABEL = "Use TLS";

export interface HomeAssistantSectionProps {
  /** What the host stored, with the bridge's connection; null until it arrives. */
  saved: HomeAssistantState | null;
  /** Stores the settings and hands them to the bridge, answering what is stored now; rejects
   * with the host's sentence. */
  onApply: (args: ApplyArgs) => Promise<HomeAssistantState>;
  /** The host's check of the address and the port as typed. */
  onCheck: (host: string, port: string) => Promise<DraftProblems>;
  /** Where the address as typed points. */
  onHostKind: (host: string) => Promise<BrokerHostKind>;
  /** Stores "Let Home Assistant start sessions" and hands it to the bridge at once. */
  onAllowStart: (allowed: boolean) => Promise<HomeAssistantState>;
}

// Settings → "Home Assistant (MQTT)": the switch, and with it on whether Home Assistant may
// start sessions, the broker's address, port, user, password and TLS, a Save and the
// connection's state. Switching off takes effect at once, as does the start switch; switching
// on waits for the Save, which checks address and port first.
export function HomeAssistantSection({
  saved,
  onApply,
  onCheck,
  onHostKind,
  onAllowStart,
}: HomeAssistantSectionProps) {
  const [draft, setDraft] = useState<HomeAssistantDraft | null>(saved && draftFrom(saved));
  const [problems, setProblems] = useState<DraftProblems>({});
  const [refusal, setRefusal] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [kind, setKind] = useState<{ host: string; kind: BrokerHostKind } | null>(null);
  const fields = useRef<{ host?: HTMLInputElement | null; port?: HTMLInputElement | null }>({});
  const ids = useId();

  // A new stored state (first arrival or a Save) starts the draft over; status changes and the
  // start switch, which applies at once beside the draft, don't.
  const savedKey = saved && JSON.stringify({ ...saved, status: null, allowStart: null });
  useEffect(() => {
    if (saved) setDraft(draftFrom(saved));
  }, [savedKey]);

  // Where the address as typed points, asked of the host at each change.
  const host = draft?.host.trim() ?? "";
  useEffect(() => {
    let current = true;
    onHostKind(host).then(
      (k) => current && setKind({ host, kind: k }),
      () => undefined,
    );
    return () => void (current = false);
  }, [host]);

  if (!saved || !draft) return null;
  const hostKind = kind?.host === host ? kind.kind : null;
  const tls = tlsShown(draft, saved, hostKind);
  const warning = clearTextWarning(draft, saved, tls, hostKind);
  const change = (part: Partial<HomeAssistantDraft>) => setDraft({ ...draft, ...part });

  const apply = (args: ApplyArgs) => {
    setSaving(true);
    setRefusal(null);
    // A Save starts the draft over even when what is stored did not change: a password typed
    // again is saved and leaves the box.
    onApply(args).then(
      (stored) => {
        setSaving(false);
        setDraft(draftFrom(stored));
      },
      (e: Error) => {
        setSaving(false);
        setRefusal(e.message);
      },
    );
  };
  const toggle = (on: boolean) => {
    change({ enabled: on });
    setProblems({});
    setRefusal(null);
    if (!on && saved.enabled) apply(switchedOffArgs(saved));
  };
  const allowStart = (on: boolean) => {
    setRefusal(null);
    onAllowStart(on).catch((e: Error) => setRefusal(e.message));
  };
  const submit = (e: FormEvent) => {
    e.preventDefault();
    onCheck(draft.host, draft.port).then(
      (found) => {
        setProblems(found);
        if (found.host) fields.current.host?.focus();
        else if (found.port) fields.current.port?.focus();
        else apply(applyArgs(draft, tls));
      },
      (e: Error) => setRefusal(e.message),
    );
  };

  const status = statusText(saved);
  const failed = saved.enabled && saved.status.state === "failed";
  return (
    <SettingsGroup title={SECTION_TITLE}>
      <SettingsRow label={SWITCH_LABEL} note="Through an MQTT broker, with discovery">
        <Switch checked={draft.enabled} label={SWITCH_LABEL} onChange={toggle} />
      </SettingsRow>
      {draft.enabled && (
        <SettingsRow
          label={START_LABEL}
          note="Off: Home Assistant can stop a session, not start one"
        >
          <Switch checked={saved.allowStart} label={START_LABEL} onChange={allowStart} />
        </SettingsRow>
      )}
      {draft.enabled && (
        <form className={styles.form} onSubmit={submit} noValidate aria-label="MQTT broker">
          <div className={styles.fields}>
            <Field
              id={`${ids}-host`}
              label="Broker address"
              problem={problems.host}
              input={{
                ref: (el) => void (fields.current.host = el),
                value: draft.host,
                placeholder: "homeassistant.local",
                autoComplete: "off",
                spellCheck: false,
                onChange: (host) => change({ host }),
              }}
            />
            <Field
              id={`${ids}-port`}
              label="Port"
              problem={problems.port}
              input={{
                ref: (el) => void (fields.current.port = el),
                value: draft.port,
                inputMode: "numeric",
                autoComplete: "off",
                onChange: (port) => change({ port }),
              }}
            />
            <Field
              id={`${ids}-user`}
              label="User name"
              input={{
                value: draft.user,
                autoComplete: "off",
                spellCheck: false,
                onChange: (user) => change({ user }),
              }}
            />
            <Field
              id={`${ids}-password`}
              label="Password"
              note={passwordNote(draft, saved)}
              input={{
                type: "password",
                value: draft.password,
                placeholder: saved.passwordSaved && !draft.clearPassword ? "Saved" : "",
                autoComplete: "new-password",
                onChange: (password) => change({ password }),
              }}
              action={
                saved.passwordSaved &&
                !draft.clearPassword &&
                draft.password === "" && (
                  <button
                    type="button"
                    className={styles.secondary}
                    onClick={() => change({ clearPassword: true })}
                  >
                    Clear saved password
                  </button>
                )
              }
            />
          </div>
          <div className={styles.tlsLine}>
            <span className={styles.label} aria-hidden="true">
              {TLS_LABEL}
            </span>
            <Switch
              checked={tls}
              label={TLS_LABEL}
              onChange={(on) => change({ tls: on, port: portForTls(draft.port, on) })}
            />
          </div>
          {warning && <p className={styles.warning}>{warning}</p>}
          <div className={styles.saveLine}>
            <p
              className={`${styles.status} ${failed ? styles.failed : ""} ${
                saved.status.state === "connected" ? styles.connected : ""
              }`}
              role="status"
            >
              {saved.enabled ? status : "Not connected: Save to connect."}
            </p>
            <button type="submit" className={sheet.button} disabled={saving}>
              {saving ? "…" : "Save and connect"}
            </button>
          </div>
        </form>
      )}
      {refusal && (
        <p className={styles.refusal} role="alert">
          {refusal}
        </p>
      )}
    </SettingsGroup>
  );
}

interface FieldProps {
  id: string;
  label: string;
  problem?: string;
  note?: string;
  action?: ReactNode;
  input: {
    ref?: (el: HTMLInputElement | null) => void;
    type?: "text" | "password";
    value: string;
    placeholder?: string;
    inputMode?: "numeric";
    autoComplete: string;
    spellCheck?: boolean;
    onChange: (value: string) => void;
  };
}

// A labelled box with its note or, after a Save that found one, its problem.
function Field({ id, label, problem, note, action, input }: FieldProps) {
  const { onChange, type = "text", ...rest } = input;
  const describedBy = problem ? `${id}-problem` : note ? `${id}-note` : undefined;
  return (
    <div className={styles.field}>
      <label className={styles.label} htmlFor={id}>
        {label}
      </label>
      <input
        {...rest}
        id={id}
        type={type}
        className={sheet.name}
        aria-invalid={problem ? true : undefined}
        aria-describedby={describedBy}
        onChange={(e) => onChange(e.target.value)}
      />
      {problem ? (
        <span id={`${id}-problem`} className={styles.problem}>
          {problem}
        </span>
      ) : (
        note && (
          <span id={`${id}-note`} className={styles.note}>
            {note}
          </span>
        )
      )}
      {action}
    </div>
  );
}
