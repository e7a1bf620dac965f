import { invoke } from "../host/bridge";
import { usePage } from "../host/store";
import { ModalDialog } from "../primitives/ModalDialog";
import { CleaningDialogBody } from "./CleaningDialogBody";

const IDLE = { running: false, phase: "idle", countdown: null, status: null } as const;
const report = (e: Error) => console.error(e.message);

// "Cleaning assist": the host runs the assist; while it runs only "Cancel" ends it, so the
// dialog cannot be closed then.
export function CleaningDialog({ onClose }: { onClose: () => void }) {
  const cleaning = usePage((s) => s.controller?.cleaning ?? IDLE);
  const connected = usePage((s) => s.rig?.connected ?? false);
  return (
    <ModalDialog title="Cleaning assist" onClose={cleaning.running ? undefined : onClose}>
      <CleaningDialogBody
        cleaning={cleaning}
        connected={connected}
        onStart={() => void invoke("cleaning_start").catch(report)}
        onCancel={() => void invoke("cleaning_cancel").catch(report)}
        onClose={onClose}
      />
    </ModalDialog>
  );
}
