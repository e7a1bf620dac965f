import { useId, useState, type ReactNode } from "react";
import type { SocialIdentity } from "../contract/social";
import { AccountTab } from "./AccountTab";
import { DisplayNameSection } from "./DisplayNameSection";
import { ErrorLine } from "./ErrorLine";
import friendsStyles from "./Friends.module.css";
import { FriendRigsView } from "./FriendRigsView";
import { FriendsTab } from "./FriendsTab";
import styles from "./Pane.module.css";
import own from "./ProfilePane.module.css";
import { RigsTab } from "./RigsTab";
import { hostProfile, type ProfileHost } from "./profileHost";
import { requestsBadgeLabel } from "./profileForms";
import { hostRigs } from "./rigsHost";
import { SectionTabs, tabElementId, type TabItem } from "./SectionTabs";
import { SettingsSyncPanel } from "./SettingsSyncSection";
import type { SocialHost } from "./socialHost";
import { useProfileState } from "./useProfileState";

export type ProfileSection = "account" | "rigs" | "friends" | "advanced";

const SECTIONS: readonly TabItem<ProfileSection>[] = [
  { id: "account", label: "Account" },
  { id: "rigs", label: "Rigs & Sync" },
  { id: "friends", label: "Friends" },
  { id: "advanced", label: "Advanced" },
];

export interface ProfilePaneProps {
  identity: SocialIdentity;
  busy: boolean;
  error: string | null;
  hasRecoveryCode: boolean;
  host: SocialHost;
  /** The "Advanced" section's content: the remote control pane. */
  advanced: ReactNode;
  /** The display name's and the friends' commands (a fake in tests). */
  profileHost?: ProfileHost;
  /** The user's own names for the five slots, when known. */
  myProfileNames?: readonly (string | null)[] | null;
}

// The signed-in user's own pane: the display name and the profile's sections.
export function ProfilePane({
  identity,
  busy,
  error,
  hasRecoveryCode,
  host,
  advanced,
  profileHost = hostProfile,
  myProfileNames = null,
}: ProfilePaneProps) {
  const [section, setSection] = useState<ProfileSection>("account");
  const ids = useId();
  const panelId = `${ids}-panel`;
  const profile = useProfileState(profileHost);
  const view = profile?.rigsView;
  if (view)
    return (
      <FriendRigsView
        key={view.friendId}
        view={view}
        connectedType={profile.connected?.typeLabel ?? null}
        myProfileNames={myProfileNames}
        host={profileHost}
      />
    );
  const requests = profile && !profile.loading ? profile.incoming.length : 0;
  const tabs = SECTIONS.map((t) =>
    t.id === "friends" && requests > 0
      ? { ...t, badge: { count: requests, label: requestsBadgeLabel(requests) } }
      : t,
  );
  return (
    <section className={styles.card} aria-labelledby={`${ids}-name`}>
      {/* One line for the whole pane: the host runs the account's, the friends' and the
          rigs' actions under one busy mark, and each reports that line's text. */}
      <ErrorLine error={error} />
      {profile?.notice && (
        <p className={friendsStyles.notice} role="status">
          {profile.notice}
        </p>
      )}
      <h2 id={`${ids}-name`} className={own.name}>
        {identity.displayName}
      </h2>
      <SectionTabs
        label="Profile sections"
        tabs={tabs}
        selected={section}
        onSelect={setSection}
        panelId={panelId}
        idPrefix={ids}
      />
      <div
        id={panelId}
        className={own.panel}
        role="tabpanel"
        aria-labelledby={tabElementId(ids, section)}
      >
        {section === "account" && (
          <DisplayNameSection
            identity={identity}
            request={profile?.nameRequest ?? null}
            busy={busy || (profile?.busy ?? true)}
            host={profileHost}
          />
        )}
        {section === "account" && (
          <AccountTab
            identity={identity}
            busy={busy}
            hasRecoveryCode={hasRecoveryCode}
            host={host}
          />
        )}
        {section === "rigs" && (
          <>
            <RigsTab host={hostRigs} showDeviceNames={identity.showDeviceNames} />
            <SettingsSyncPanel syncOn={identity.syncAppSettings} />
          </>
        )}
        {section === "friends" && (
          <FriendsTab identity={identity} state={profile} host={profileHost} social={host} />
        )}
        {section === "advanced" && advanced}
      </div>
    </section>
  );
}
