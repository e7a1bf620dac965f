import { useId, useState } from "react";
import type { FriendEntry, ProfileState } from "../contract/friends";
import type { SocialIdentity } from "../contract/social";
import { seasonOfThisRun } from "../extras/useSeason";
import { raiseSpooky } from "../extras/spooky";
import own from "./Friends.module.css";
import { LoadingBar } from "./LoadingBar";
import styles from "./Pane.module.css";
import type { ProfileHost } from "./profileHost";
import { addAction, friendsHeading, typedFriendCode } from "./profileForms";
import type { SocialHost } from "./socialHost";
import { SOCIAL_COPIED_MS, useCopied } from "./useCopied";

export interface FriendsTabProps {
  identity: SocialIdentity;
  state: ProfileState | null;
  host: ProfileHost;
  social: Pick<SocialHost, "copyText" | "reportError">;
}

// The "Friends" tab: the user's code, adding by code, requests both ways and the friends.
export function FriendsTab({ identity, state, host, social }: FriendsTabProps) {
  const busy = state?.busy ?? true;
  return (
    <>
      <section className={styles.section} aria-label="Your friend code">
        <YourCode code={identity.friendCode} social={social} />
        <AddByCode busy={busy} host={host} />
      </section>
      {!state || state.loading ? (
        <LoadingBar label="Loading your friends…" />
      ) : (
        <>
          {state.incoming.length > 0 && (
            <PeopleList
              title={`Requests (${state.incoming.length})`}
              people={state.incoming}
              render={(f) => (
                <div className={own.buttons}>
                  <button
                    type="button"
                    className={`${styles.small} ${styles.primary}`}
                    disabled={busy}
                    onClick={() => host.accept(f.id)}
                  >
                    Accept
                  </button>
                  <button
                    type="button"
                    className={styles.small}
                    disabled={busy}
                    onClick={() => host.remove(f.id)}
                  >
                    Decline
                  </button>
                </div>
              )}
            />
          )}
          <PeopleList
            title={friendsHeading(state.friends.length)}
            action={
              <button
                type="button"
                className={styles.small}
                disabled={!state.refreshEnabled}
                aria-label={
                  state.refreshLabel === "Refresh" ? undefined : `Refresh, ${state.refreshLabel}`
                }
                onClick={() => host.refresh()}
              >
                {state.refreshLabel}
              </button>
            }
            empty="Nobody yet. Swap codes with someone."
            people={state.friends}
            render={(f) => (
              <div className={own.buttons}>
                <button
                  type="button"
                  className={styles.small}
                  aria-label={`Profiles of ${f.name}`}
                  onClick={() => host.openRigs(f.id, f.name)}
                >
                  Profiles
                </button>
                <button
                  type="button"
                  className={`${styles.small} ${styles.quiet}`}
                  aria-label={`Remove ${f.name}`}
                  disabled={busy}
                  onClick={() => host.remove(f.id)}
                >
                  Remove
                </button>
              </div>
            )}
          />
          {state.outgoing.length > 0 && (
            <PeopleList
              title={`Sent (${state.outgoing.length})`}
              people={state.outgoing}
              render={(f) => (
                <div className={own.buttons}>
                  <span className={own.waiting}>Waiting</span>
                  <button
                    type="button"
                    className={`${styles.small} ${styles.quiet}`}
                    aria-label={`Cancel request to ${f.name}`}
                    disabled={busy}
                    onClick={() => host.remove(f.id)}
                  >
                    Cancel
                  </button>
                </div>
              )}
            />
          )}
        </>
      )}
    </>
  );
}

function YourCode({ code, social }: { code: string; social: FriendsTabProps["social"] }) {
  const { copied, copy } = useCopied(social.copyText, SOCIAL_COPIED_MS);
  const ids = useId();
  const onCopy = () =>
    void copy(code).then((ok) => {
      if (!ok) social.reportError("Couldn't copy. Select it and copy by hand.");
    });
  return (
    <>
      <div className={styles.codeRow}>
        <span id={`${ids}-label`} className={styles.note}>
          Your code
        </span>
        <output className={styles.code} aria-labelledby={`${ids}-label`}>
          {code}
        </output>
        <button type="button" className={styles.small} aria-label="Copy your code" onClick={onCopy}>
          {copied ? "Copied" : "Copy"}
        </button>
      </div>
      <p className={styles.note}>
        Hand this to someone so they can add you. Nobody can find it from the leaderboard.
      </p>
    </>
  );
}

function AddByCode({ busy, host }: { busy: boolean; host: Pick<ProfileHost, "addFriend"> }) {
  const [code, setCode] = useState("");
  const action = addAction(code, busy, seasonOfThisRun().halloween);
  const submit = () => {
    if (action === "spooky") {
      setCode("");
      raiseSpooky();
    } else if (action === "send") {
      void host.addFriend(code).then((sent) => {
        if (sent) setCode("");
      });
    }
  };
  return (
    <form
      className={own.row}
      onSubmit={(e) => {
        e.preventDefault();
        submit();
      }}
    >
      <input
        className={`${styles.field} ${styles.codeField}`}
        aria-label="Add by code"
        placeholder="Add by code"
        value={code}
        autoCorrect="off"
        autoCapitalize="characters"
        spellCheck={false}
        onChange={(e) => setCode(typedFriendCode(e.target.value))}
      />
      <button
        type="submit"
        className={`${styles.small} ${styles.primary}`}
        disabled={action === null}
      >
        Add
      </button>
    </form>
  );
}

interface PeopleListProps {
  title: string;
  people: FriendEntry[];
  render: (f: FriendEntry) => React.ReactNode;
  action?: React.ReactNode;
  empty?: string;
}

function PeopleList({ title, people, render, action, empty }: PeopleListProps) {
  const ids = useId();
  return (
    <section className={styles.section} aria-labelledby={`${ids}-title`}>
      <div className={own.headRow}>
        <h3 id={`${ids}-title`} className={styles.sectionTitle}>
          {title}
        </h3>
        {action}
      </div>
      {people.length === 0 && empty ? (
        <p className={styles.placeholder}>{empty}</p>
      ) : (
        <ul className={own.list} aria-labelledby={`${ids}-title`}>
          {people.map((f) => (
            <li key={f.id} className={own.person} aria-label={f.name}>
              <span className={own.personName}>{f.name}</span>
              {render(f)}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
