import { useEffect, useId, useRef, type ReactNode, type RefObject } from "react";
import type { SocialState, SocialTab } from "../contract/social";
import { CheckFailedPane } from "./CheckFailedPane";
import { ErrorLine } from "./ErrorLine";
import { GatePane } from "./GatePane";
import { hostLeaderboard } from "./leaderboardHost";
import { LeaderboardTab } from "./LeaderboardTab";
import { LoadingBar } from "./LoadingBar";
import { NotConfiguredPane } from "./NotConfiguredPane";
import { ProfilePane } from "./ProfilePane";
import { RestorePane } from "./RestorePane";
import { SectionTabs, tabElementId, type TabItem } from "./SectionTabs";
import { ShowCodePane } from "./ShowCodePane";
import type { SocialHost } from "./socialHost";
import styles from "./SocialView.module.css";

const SECTIONS: readonly TabItem<SocialTab>[] = [
  { id: "leaderboard", label: "Leaderboard" },
  { id: "profile", label: "Profile" },
];

export interface SocialViewProps {
  /** Null until the host's first answer. */
  state: SocialState | null;
  host: SocialHost;
  onClose: () => void;
  /** The profile pane's "Advanced" section. */
  advanced: ReactNode;
  /** The connected rig's profile names (slots 1–5), or null without any. */
  myProfileNames?: readonly (string | null)[] | null;
}

// The Social view: its header, and the pane of the account's state; signed in, the
// sections "Leaderboard" and "Profile".
export function SocialView({
  state,
  host,
  onClose,
  advanced,
  myProfileNames = null,
}: SocialViewProps) {
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus({ preventScroll: true }), []);
  const ids = useId();
  const body = useRef<HTMLDivElement>(null);
  usePaneFocus(state?.pane, body);
  const identity = state?.pane === "signed_in" ? state.identity : null;
  return (
    <div className={styles.view} ref={body}>
      <header className={styles.top}>
        <h1 ref={heading} tabIndex={-1}>
          Social
        </h1>
        <button
          type="button"
          className={styles.close}
          aria-label="Back to controller"
          title="Back to controller"
          onClick={onClose}
        >
          ✕
        </button>
      </header>
      {state && identity ? (
        <>
          <nav className={styles.sections} aria-label="Social sections">
            <SectionTabs
              label="Social sections"
              tabs={SECTIONS}
              selected={state.tab}
              onSelect={host.setTab}
              panelId={`${ids}-panel`}
              idPrefix={ids}
            />
          </nav>
          <div id={`${ids}-panel`} role="tabpanel" aria-labelledby={tabElementId(ids, state.tab)}>
            {state.tab === "profile" ? (
              <ProfilePane
                identity={identity}
                busy={state.busy}
                error={state.error}
                hasRecoveryCode={state.hasRecoveryCode}
                host={host}
                advanced={advanced}
                myProfileNames={myProfileNames}
              />
            ) : (
              <>
                <ErrorLine error={state.error} />
                <LeaderboardTab host={hostLeaderboard} />
              </>
            )}
          </div>
        </>
      ) : (
        <AccountPane state={state} host={host} />
      )}
    </div>
  );
}

// When the account's state moves to another pane, the pane's heading takes the focus, so
// the focus is not lost with the button that was pressed on the pane before.
function usePaneFocus(pane: string | undefined, body: RefObject<HTMLDivElement | null>) {
  const shown = useRef(pane);
  useEffect(() => {
    if (shown.current === pane) return;
    const first = shown.current === undefined;
    shown.current = pane;
    if (first) return;
    const title = body.current?.querySelector<HTMLElement>("h2");
    if (!title) return;
    title.tabIndex = -1;
    title.focus({ preventScroll: true });
  }, [pane, body]);
}

// The pane of every state before signing in.
function AccountPane({ state, host }: { state: SocialState | null; host: SocialHost }) {
  if (!state || state.pane === "checking" || state.pane === "signed_in")
    return <LoadingBar label="Checking your account…" />;
  const { busy, error } = state;
  switch (state.pane) {
    case "not_configured":
      return <NotConfiguredPane />;
    case "check_failed":
      return <CheckFailedPane error={error} host={host} />;
    case "gate":
      return <GatePane busy={busy} error={error} host={host} />;
    case "restore":
      return <RestorePane busy={busy} error={error} host={host} />;
    case "show_code":
      return (
        <ShowCodePane
          code={state.newCode ?? ""}
          identity={state.identity}
          busy={busy}
          error={error}
          host={host}
        />
      );
  }
}
