import { useId, useState } from "react";
import type { FriendProfile, FriendRig, FriendRigsView as ViewState } from "../contract/friends";
import { CurvePreview } from "./CurvePreview";
import { ErrorLine } from "./ErrorLine";
import own from "./Friends.module.css";
import { copyButton, initialExpanded, otherTypeNote, slotChoice } from "./friendRigsView";
import { LoadingBar } from "./LoadingBar";
import styles from "./Pane.module.css";
import type { ProfileHost } from "./profileHost";

export interface FriendRigsViewProps {
  view: ViewState;
  /** The connected rig's type label, null without a rig. */
  connectedType: string | null;
  /** The user's own names for their five slots, when known. */
  myProfileNames: readonly (string | null)[] | null;
  host: Pick<ProfileHost, "closeRigs" | "copy">;
}

// A friend's published rigs with their profiles, each of which can be copied into one of
// the user's five slots. Replaces the profile pane until "← Back".
export function FriendRigsView({ view, connectedType, myProfileNames, host }: FriendRigsViewProps) {
  const ids = useId();
  // Untouched, the rigs start as the answer decides; the first toggle takes over.
  const [toggled, setToggled] = useState<Set<string> | null>(null);
  const expanded = toggled ?? initialExpanded(view.rigs);
  const toggle = (id: string) => {
    const next = new Set(expanded);
    if (!next.delete(id)) next.add(id);
    setToggled(next);
  };
  return (
    <section className={styles.card} aria-labelledby={`${ids}-title`}>
      {/* The view replaces the pane the pressed button was in: the focus starts here. */}
      <button
        type="button"
        className={`${styles.link} ${own.back}`}
        onClick={host.closeRigs}
        autoFocus
      >
        ← Back
      </button>
      <h2 id={`${ids}-title`} className={styles.title}>
        {view.friendName}&apos;s rigs
      </h2>
      <ErrorLine error={view.error} />
      {view.loading ? (
        <LoadingBar label="Loading rigs…" />
      ) : view.rigs.length === 0 ? (
        <p className={styles.placeholder}>
          Nothing shared yet. They need Social on, profile publishing enabled, and a rig connected
          at least once.
        </p>
      ) : (
        <ul className={own.list}>
          {view.rigs.map((rig) => (
            <RigItem
              key={rig.deviceId}
              rig={rig}
              open={expanded.has(rig.deviceId)}
              onToggle={() => toggle(rig.deviceId)}
              view={view}
              connectedType={connectedType}
              myProfileNames={myProfileNames}
              host={host}
            />
          ))}
        </ul>
      )}
    </section>
  );
}

interface RigItemProps extends Omit<FriendRigsViewProps, "view"> {
  rig: FriendRig;
  open: boolean;
  onToggle: () => void;
  view: ViewState;
}

function RigItem({ rig, open, onToggle, view, connectedType, myProfileNames, host }: RigItemProps) {
  const body = useId();
  const note = otherTypeNote(rig.typeLabel, connectedType);
  return (
    <li className={own.rig}>
      <button
        type="button"
        className={own.rigHead}
        aria-expanded={open}
        aria-controls={body}
        onClick={onToggle}
      >
        <span className={own.caret} aria-hidden="true">
          ▾
        </span>
        <span>
          <span className={own.rigTitle}>{rig.title}</span>
          <span className={own.rigDetail}>{rig.detail}</span>
        </span>
      </button>
      {open && (
        <div id={body} className={own.rigBody}>
          {note && <p className={styles.note}>{note}</p>}
          {rig.decodeError ? (
            <p className={styles.note}>
              Couldn&apos;t read this one ({rig.decodeError}). It was probably shared by an older
              version of the app.
            </p>
          ) : (
            rig.profiles.map((p) => (
              <ProfileItem
                key={p.slot}
                rig={rig}
                profile={p}
                view={view}
                connected={connectedType !== null}
                myProfileNames={myProfileNames}
                host={host}
              />
            ))
          )}
        </div>
      )}
    </li>
  );
}

interface ProfileItemProps {
  rig: FriendRig;
  profile: FriendProfile;
  view: ViewState;
  connected: boolean;
  myProfileNames: readonly (string | null)[] | null;
  host: Pick<ProfileHost, "copy">;
}

function ProfileItem({ rig, profile, view, connected, myProfileNames, host }: ProfileItemProps) {
  const [picking, setPicking] = useState(false);
  const button = copyButton(view, rig.deviceId, profile.slot, connected);
  const label = profile.name ?? `Profile ${profile.slot}`;
  const copyInto = (target: number) =>
    void host.copy(rig.deviceId, profile.slot, target).finally(() => setPicking(false));
  return (
    <div className={own.profile} role="group" aria-label={label}>
      <div className={own.profileHead}>
        <span>
          <span className={profile.name ? own.rigTitle : `${own.rigTitle} ${own.unnamed}`}>
            {label}
          </span>
          <span className={own.rigDetail}>{profile.detail}</span>
        </span>
        <button
          type="button"
          className={styles.small}
          aria-expanded={picking}
          disabled={button.disabled}
          onClick={() => setPicking((p) => !p)}
        >
          {button.label}
        </button>
      </div>
      <CurvePreview profile={profile} />
      {profile.points.length > 0 && (
        <ul className={own.points} aria-label="Points">
          {profile.points.map((c, i) => (
            <li key={i}>
              {c.time}s {c.temp}°F
            </li>
          ))}
        </ul>
      )}
      {picking && (
        <div className={own.picker} role="group" aria-label="Copy into">
          <span className={styles.note}>Copy into</span>
          {[1, 2, 3, 4, 5].map((slot) => {
            const choice = slotChoice(slot, myProfileNames);
            return (
              <button
                key={slot}
                type="button"
                className={styles.small}
                title={choice.title}
                aria-label={choice.title}
                disabled={view.copying !== null}
                onClick={() => copyInto(slot)}
              >
                {slot}
                {choice.name && ` ${choice.name}`}
              </button>
            );
          })}
        </div>
      )}
    </div>
  );
}
