import { useEffect, useState } from "react";
import { ModalDialog } from "../primitives/ModalDialog";
import { type AlertsState, NO_ALERTS } from "./alertsState";
import { LowBatteryDialog } from "./LowBatteryDialog";
import { SupportPrompt } from "./SupportPrompt";
import { UpdateDialog } from "./UpdateDialog";
import { updateDialogView } from "./updateDialogView";

type AlertsCommand =
  | "alerts_get_state"
  | "alerts_dismiss_low_battery"
  | "support_answer"
  | "update_download"
  | "update_later";

// The host as the alerts need it: their commands and the "alerts:state" event.
export interface AlertsHost {
  invoke(name: AlertsCommand, args?: Record<string, unknown>): Promise<unknown>;
  listen(name: "alerts:state", handler: (state: AlertsState) => void): () => void;
}

interface Props {
  host: AlertsHost;
  // Starts the tipping flow after "buy tollivar a dab".
  onTip?: () => void;
}

// The alert dialogs as the host reports them: one at a time, the update first, then the
// low-battery warning, then the support prompt. Failures of these calls are silent.
export function AlertsLayer({ host, onTip }: Props) {
  const [alerts, setAlerts] = useState<AlertsState>(NO_ALERTS);

  useEffect(() => {
    // Listen first, then ask for the current state, so no change falls between the two; an
    // event that arrives before the answer is newer than it.
    let heard = false;
    const stop = host.listen("alerts:state", (s) => {
      heard = true;
      setAlerts(s);
    });
    host.invoke("alerts_get_state").then(
      (s) => {
        if (!heard) setAlerts(s as AlertsState);
      },
      () => undefined,
    );
    return stop;
  }, [host]);

  const call = (name: AlertsCommand, args?: Record<string, unknown>) =>
    host.invoke(name, args).catch(() => undefined);

  if (alerts.update) {
    return (
      <ModalDialog
        labelledBy="update-title"
        keepOnBackdrop
        onClose={
          updateDialogView(alerts.update).closable ? () => void call("update_later") : undefined
        }
      >
        <UpdateDialog
          update={alerts.update}
          onAccept={() => void call("update_download")}
          onLater={() => void call("update_later")}
        />
      </ModalDialog>
    );
  }
  if (alerts.lowBattery) {
    return (
      <ModalDialog
        labelledBy="low-battery-title"
        onClose={() => void call("alerts_dismiss_low_battery", { forever: false })}
      >
        <LowBatteryDialog
          battery={alerts.lowBattery.battery}
          onClose={() => void call("alerts_dismiss_low_battery", { forever: false })}
          onDontShowAgain={() => void call("alerts_dismiss_low_battery", { forever: true })}
        />
      </ModalDialog>
    );
  }
  if (alerts.supportPrompt) {
    return (
      <ModalDialog
        labelledBy="support-title"
        keepOnBackdrop
        onClose={() => void call("support_answer", { yes: false })}
      >
        <SupportPrompt
          onYes={() => void call("support_answer", { yes: true }).then(() => onTip?.())}
          onNo={() => void call("support_answer", { yes: false })}
        />
      </ModalDialog>
    );
  }
  return null;
}
