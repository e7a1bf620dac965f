import { useEffect, useState } from "react";
import type {
  ActivityNoticeState,
  ConnectState,
  ChooserState,
  RigState,
  UiState,
} from "./contract/contract";
import { ActivityNotice } from "./ActivityNotice";
import { invoke, listen } from "./host/bridge";
import { ConnectScreen } from "./ConnectScreen";
import { DeviceChooser } from "./DeviceChooser";
import { ErrorToast } from "./ErrorToast";
import { RigReadout } from "./RigReadout";

const CLOSED_CHOOSER: ChooserState = { open: false, status: "", devices: [] };
const IDLE: ConnectState = { connecting: false, error: null };
const NO_NOTICE: ActivityNoticeState = { text: null };

// The page's root: keeps its copy of the rig record (the whole record once, then every
// patch) and the connect flow's and chooser's state as the host reports them.
export function App() {
  const [rig, setRig] = useState<RigState | null>(null);
  const [connect, setConnect] = useState<ConnectState>(IDLE);
  const [chooser, setChooser] = useState<ChooserState>(CLOSED_CHOOSER);
  const [notice, setNotice] = useState<ActivityNoticeState>(NO_NOTICE);

  useEffect(() => {
    // Listen first, then ask for the snapshot, so no change falls between the two.
    const stops = [
      listen("rig:patch", (patch) => setRig((r) => (r ? { ...r, ...patch } : r))),
      listen("connect:state", setConnect),
      listen("chooser:state", setChooser),
      listen("automation:notice", setNotice),
    ];
    invoke<RigState>("rig_get_state").then(setRig, (e: Error) => console.error(e.message));
    invoke<UiState>("ui_get_state").then(
      (ui) => {
        setConnect(ui.connect);
        setChooser(ui.chooser);
        setNotice(ui.notice);
      },
      (e: Error) => console.error(e.message),
    );
    return () => stops.forEach((stop) => stop());
  }, []);

  return (
    <>
      <ActivityNotice text={notice.text} />
      <main className="content">
        {rig?.connected ? (
          <RigReadout rig={rig} />
        ) : (
          <ConnectScreen connecting={connect.connecting} />
        )}
      </main>
      <ErrorToast error={connect.error} />
      {chooser.open && <DeviceChooser chooser={chooser} />}
    </>
  );
}
