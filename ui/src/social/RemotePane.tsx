import { useEffect } from "react";
import type { RemoteState } from "../contract/remote";
import { ApiKeys } from "./ApiKeys";
import { ErrorLine } from "./ErrorLine";
import { LoadingBar } from "./LoadingBar";
import { RecentCommands } from "./RecentCommands";
import { RemoteAccess } from "./RemoteAccess";
import type { RemoteHost } from "./remoteHost";
import styles from "./RemotePane.module.css";
import { RemoteWarning } from "./RemoteWarning";
import { UsingIt } from "./UsingIt";

export interface RemotePaneProps {
  /** Null until the host answered the pane's opening. */
  state: RemoteState | null;
  host: RemoteHost;
}

// Remote control: the warning and its acknowledgement, the two ways in, the keys, how to
// call the API and what came in lately. The host counts calls while the pane is shown.
export function RemotePane({ state, host }: RemotePaneProps) {
  useEffect(() => {
    host.open().catch((e: Error) => console.error(e.message));
    return () => host.close();
  }, [host]);
  if (!state) return <LoadingBar label="Loading…" />;
  return (
    <div className={styles.pane}>
      <RemoteWarning ack={state.ack} onAck={host.setAck} />
      <RemoteAccess state={state} host={host} />
      <ErrorLine error={state.error} />
      <ApiKeys state={state} host={host} />
      {state.apiBase && <UsingIt apiBase={state.apiBase} copyText={host.copyText} />}
      <RecentCommands
        activity={state.activity}
        loading={state.loading}
        busy={state.busy}
        onRefresh={host.refresh}
      />
    </div>
  );
}
