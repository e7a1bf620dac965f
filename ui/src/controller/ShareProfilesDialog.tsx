import { useEffect, useState } from "react";
import type { SharePreview, ShareProgress, ShareRow } from "../contract/controller";
import { invoke, listen } from "../host/bridge";
import { usePage } from "../host/store";
import { ModalDialog } from "../primitives/ModalDialog";
import { INITIAL_SHARE_DIALOG, type ShareDialogState } from "./shareDialog";
import { ShareProfilesDialogBody } from "./ShareProfilesDialogBody";

const report = (e: Error) => console.error(e.message);

// Copies through the clipboard, or through a selected hidden field where the clipboard
// refuses (the page's one way out besides the host).
async function copyText(text: string): Promise<void> {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const field = document.createElement("textarea");
    field.value = text;
    field.style.position = "fixed";
    field.style.opacity = "0";
    document.body.append(field);
    field.select();
    document.execCommand("copy");
    field.remove();
  }
}

// What the dialog shows, kept from one opening to the next during this run of the page.
let kept: { state: ShareDialogState; progress: ShareProgress | null } = {
  state: INITIAL_SHARE_DIALOG,
  progress: null,
};

// "Share profiles": export the rig's profiles as a code, or import a code into slots. The
// host writes the profiles; the dialog cannot be closed while an import runs.
export function ShareProfilesDialog({ onClose }: { onClose: () => void }) {
  const celsius = usePage((s) => s.controller?.displayUnit === "C");
  const [state, showState] = useState<ShareDialogState>(kept.state);
  const [rows, setRows] = useState<ShareRow[]>([]);
  const [progress, showProgress] = useState<ShareProgress | null>(kept.progress);
  const setState = (next: ShareDialogState) => {
    kept = { ...kept, state: next };
    showState(next);
  };
  useEffect(
    () =>
      listen("share:progress", (next) => {
        kept = { ...kept, progress: next };
        showProgress(next);
      }),
    [],
  );
  useEffect(() => {
    invoke<ShareRow[]>("share_export_rows", { celsius }).then(setRows, report);
  }, [celsius]);
  const importing = progress?.importing ?? false;
  return (
    <ModalDialog
      title="Share profiles"
      onClose={importing ? undefined : onClose}
      actions={
        <button type="button" disabled={importing} onClick={onClose}>
          Close
        </button>
      }
    >
      <ShareProfilesDialogBody
        state={state}
        onState={setState}
        exportRows={rows}
        progress={progress}
        onGenerate={(slots) =>
          invoke<{ code: string }>("share_export", { slots }).then((r) => r.code)
        }
        onPreview={(code) => invoke<SharePreview>("share_preview", { code, celsius })}
        onImport={(code, targets) => invoke("share_import", { code, targets })}
        onCopy={copyText}
      />
    </ModalDialog>
  );
}
