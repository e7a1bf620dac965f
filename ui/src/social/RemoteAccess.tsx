import type { RemoteState } from "../contract/remote";
import { Switch } from "../settings/Switch";
import { CopyButton } from "./CopyButton";
import pane from "./Pane.module.css";
import { cloudUsageText, localUsageText, usageLevel } from "./remoteFormat";
import type { RemoteHost } from "./remoteHost";
import styles from "./RemotePane.module.css";

export interface RemoteAccessProps {
  state: RemoteState;
  host: Pick<RemoteHost, "setLocal" | "setCloud" | "copyText">;
}

// The two ways in, each with its call count and its switch; while the local one is on,
// the address and token scripts need.
export function RemoteAccess({ state, host }: RemoteAccessProps) {
  const locked = !state.ack || state.busy;
  return (
    <section aria-labelledby="remote-access">
      <h3 id="remote-access" className={pane.sectionTitle}>
        Remote access
      </h3>
      <div className={styles.row}>
        <div className={styles.line}>
          <span className={styles.rowLabel}>Local</span>
          <span className={styles.rowEnd}>
            <span className={styles.count}>{localUsageText(state.localCalls)}</span>
            <Switch
              checked={state.local}
              label="Local"
              disabled={locked}
              onChange={host.setLocal}
            />
          </span>
        </div>
        <p className={pane.note}>
          This machine only, over 127.0.0.1. No API key: overlays just add ?local=1 to the URL.
          Unlimited calls.
        </p>
        {state.localProblem && (
          <p role="status" className={styles.problem}>
            {state.localProblem}
          </p>
        )}
        {state.local && (
          <div className={styles.extra}>
            <div className={styles.mono}>{state.localAddress}</div>
            <p className={pane.note}>
              Scripts that send commands pass this local token in the request body; reads don't need
              it.
            </p>
            {state.localToken && (
              <div className={styles.valueLine}>
                <span id="remote-local-token" className={styles.mono}>
                  {state.localToken}
                </span>
                <CopyButton
                  text={state.localToken}
                  copyText={host.copyText}
                  className={pane.small}
                  describedBy="remote-local-token"
                />
              </div>
            )}
          </div>
        )}
      </div>
      <div className={styles.row}>
        <div className={styles.line}>
          <span className={styles.rowLabel}>Cloud</span>
          <span className={styles.rowEnd}>
            <span className={styles.count} data-level={usageLevel(state.cloudCalls, state.limit)}>
              {cloudUsageText(state.cloudCalls, state.limit)}
            </span>
            <Switch
              checked={state.cloud}
              label="Cloud"
              disabled={locked}
              onChange={host.setCloud}
            />
          </span>
        </div>
        <p className={pane.note}>
          Control from anywhere through the API with a key. Capped at {state.limit} calls a day
          (commands and state checks), resets at midnight UTC. Turn it off and keys stop working
          here straight away.
        </p>
      </div>
    </section>
  );
}
