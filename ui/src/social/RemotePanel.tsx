import { usePage } from "../host/store";
import { hostRemote } from "./remoteHost";
import { RemotePane } from "./RemotePane";

// The remote control pane fed from the page store.
export function RemotePanel() {
  const remote = usePage((s) => s.remote);
  return <RemotePane state={remote} host={hostRemote} />;
}
