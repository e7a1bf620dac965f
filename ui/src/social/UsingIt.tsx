import { CopyButton } from "./CopyButton";
import pane from "./Pane.module.css";
import { curlExample } from "./remoteFormat";
import type { RemoteHost } from "./remoteHost";
import styles from "./RemotePane.module.css";

export interface UsingItProps {
  apiBase: string;
  copyText: RemoteHost["copyText"];
}

// Where outside software sends its requests, with a command line to start from.
export function UsingIt({ apiBase, copyText }: UsingItProps) {
  return (
    <section aria-labelledby="remote-using">
      <h3 id="remote-using" className={pane.sectionTitle}>
        Using it
      </h3>
      <div className={styles.row}>
        <div className={styles.line}>
          <span className={styles.rowLabel}>Address</span>
          <CopyButton
            text={apiBase}
            copyText={copyText}
            className={pane.small}
            describedBy="remote-api-base"
          />
        </div>
        <div id="remote-api-base" className={`${styles.mono} ${styles.valueLine}`}>
          {apiBase}
        </div>
      </div>
      <p className={pane.note}>
        <code>GET /v1/state</code> for the rig's state and <code>POST /v1/command</code> to send
        one. The full documentation, examples and an overlay script are on the maker's web site.
      </p>
      <pre className={styles.curl} aria-label="Example command">
        {curlExample(apiBase)}
      </pre>
    </section>
  );
}
