import { useEffect, useId, useState } from "react";
import type { NameRequest } from "../contract/friends";
import type { SocialIdentity } from "../contract/social";
import own from "./Friends.module.css";
import styles from "./Pane.module.css";
import type { ProfileHost } from "./profileHost";
import { displayNameNote, NAME_MAX, requestEnabled, typedName } from "./profileForms";

export interface DisplayNameSectionProps {
  identity: SocialIdentity;
  request: NameRequest | null;
  busy: boolean;
  host: Pick<ProfileHost, "checkName" | "requestName">;
}

// "Display name": where the name stands and a field to request another one.
export function DisplayNameSection({ identity, request, busy, host }: DisplayNameSectionProps) {
  const [name, setName] = useState("");
  const error = useNameCheck(host, name);
  const ids = useId();
  const invalid = name !== "" && error ? error : null;
  const submit = () => {
    if (!requestEnabled(name, error, busy)) return;
    void host.requestName(name).then((sent) => {
      if (sent) setName("");
    });
  };
  return (
    <section className={styles.section} aria-labelledby={`${ids}-title`}>
      <h3 id={`${ids}-title`} className={styles.sectionTitle}>
        Display name
      </h3>
      <p className={styles.note}>{displayNameNote(identity, request)}</p>
      <form
        className={own.row}
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
      >
        <input
          className={styles.field}
          aria-label="Pick a name"
          placeholder="Pick a name"
          value={name}
          maxLength={NAME_MAX}
          autoCorrect="off"
          autoCapitalize="off"
          spellCheck={false}
          aria-invalid={invalid !== null}
          aria-describedby={invalid ? `${ids}-error` : undefined}
          onChange={(e) => setName(typedName(e.target.value))}
        />
        <button
          type="submit"
          className={`${styles.small} ${styles.primary}`}
          disabled={!requestEnabled(name, error, busy)}
        >
          Request
        </button>
      </form>
      {invalid && (
        <p id={`${ids}-error`} className={own.fieldError}>
          {invalid}
        </p>
      )}
    </section>
  );
}

// The host's verdict on the field: undefined while it is being checked, null when valid.
function useNameCheck(host: Pick<ProfileHost, "checkName">, name: string) {
  const [checked, setChecked] = useState<{ name: string; error: string | null } | null>(null);
  useEffect(() => {
    if (name.trim() === "") return;
    let current = true;
    host.checkName(name).then(
      (error) => {
        if (current) setChecked({ name, error });
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [host, name]);
  return checked?.name === name ? checked.error : undefined;
}
