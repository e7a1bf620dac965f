import { useEffect, useState } from "react";
import type { ClaimAnswer, ClaimState } from "../contract/rigs";
import { ModalDialog } from "../primitives/ModalDialog";
import styles from "./RigClaimPrompt.module.css";
import type { ClaimHost } from "./rigsHost";

interface PromptProps {
  name: string;
  busy: boolean;
  onAnswer: (answer: ClaimAnswer) => void;
}

// "Is this your rig?": a click outside does not close it; Escape counts as "No". While "Yes"
// runs nothing can be pressed.
export function RigClaimPrompt({ name, busy, onAnswer }: PromptProps) {
  return (
    <ModalDialog
      title="Is this your rig?"
      keepOnBackdrop
      stackedActions
      onClose={busy ? undefined : () => onAnswer("no")}
      actions={
        <>
          <button
            type="button"
            className={styles.yes}
            disabled={busy}
            onClick={() => onAnswer("yes")}
          >
            {busy ? "Adding…" : "Yes"}
          </button>
          <div className={styles.row}>
            <button type="button" disabled={busy} onClick={() => onAnswer("no")}>
              No
            </button>
            <button type="button" disabled={busy} onClick={() => onAnswer("never")}>
              Don&apos;t ask for this rig
            </button>
          </div>
        </>
      }
    >
      <strong className={styles.name}>{name}</strong>
      <br />
      Yes adds its sessions to your stats.
    </ModalDialog>
  );
}

const CLOSED: ClaimState = { open: false, name: "", busy: false };

// The claim question as the host reports it, hosted by the window above every view.
export function RigClaimLayer({ host }: { host: ClaimHost }) {
  const [claim, setClaim] = useState<ClaimState>(CLOSED);
  useEffect(() => {
    // Listen first, then ask, so no change falls between the two.
    let heard = false;
    const stop = host.onState((s) => {
      heard = true;
      setClaim(s);
    });
    host.getState().then(
      (s) => {
        if (!heard) setClaim(s);
      },
      () => undefined,
    );
    return stop;
  }, [host]);
  if (!claim.open) return null;
  return <RigClaimPrompt name={claim.name} busy={claim.busy} onAnswer={host.answer} />;
}
