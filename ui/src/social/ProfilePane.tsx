import { useId, useState, type ReactNode } from "react";
import type { SocialIdentity } from "../contract/social";
import { AccountTab } from "./AccountTab";
import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";
import own from "./ProfilePane.module.css";
import { RigsTab } from "./RigsTab";
import { hostRigs } from "./rigsHost";
import { SectionTabs, tabElementId, type TabItem } from "./SectionTabs";
import { SettingsSyncPanel } from "./SettingsSyncSection";
import type { SocialHost } from "./socialHost";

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
}

// The signed-in user's own pane: the display name and the profile's sections.
export function ProfilePane({
  identity,
  busy,
  error,
  hasRecoveryCode,
  host,
  advanced,
}: ProfilePaneProps) {
  const [section, setSection] = useState<ProfileSection>("account");
  const ids = useId();
  const panelId = `${ids}-panel`;
  return (
    <section className={styles.card} aria-labelledby={`${ids}-name`}>
      <ErrorLine error={error} />
      <h2 id={`${ids}-name`} className={own.name}>
        {identity.displayName}
      </h2>
      <SectionTabs
        label="Profile sections"
        tabs={SECTIONS}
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
          <p className={`${styles.placeholder} ${styles.section}`}>
            Friends come here in a later version of the app. Your friend code is{" "}
            <span className={styles.code}>{identity.friendCode}</span>.
          </p>
        )}
        {section === "advanced" && advanced}
      </div>
    </section>
  );
}
