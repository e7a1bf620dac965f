import type { CleaningState } from "../contract/controller";

export interface CleaningDialogBodyProps {
  cleaning: CleaningState;
  connected: boolean;
  onStart(): void;
  onCancel(): void;
  onClose(): void;
}

// The body and buttons of the "Cleaning assist" dialog. While running only "Cancel" ends
// it, and closes the dialog; the shell's dialog must not close on Escape or outside clicks
// then (cleaning.running).
export function CleaningDialogBody({
  cleaning,
  connected,
  onStart,
  onCancel,
  onClose,
}: CleaningDialogBodyProps) {
  return (
    <div>
      <p>Cleaning assist heats your chamber up to 200°F for 30s.</p>
      {cleaning.running && (
        <div role="status">
          {cleaning.countdown === null ? (
            <p>Heating up… waiting for 200°F</p>
          ) : (
            <p>
              <strong style={{ fontSize: "2.5rem" }}>{cleaning.countdown}</strong>
              <br />
              seconds remaining
            </p>
          )}
        </div>
      )}
      <div>
        {cleaning.running ? (
          <button
            type="button"
            className="danger"
            onClick={() => {
              onCancel();
              onClose();
            }}
          >
            Cancel
          </button>
        ) : (
          <>
            <button type="button" disabled={!connected} onClick={onStart}>
              Start
            </button>
            <button type="button" onClick={onClose}>
              Close
            </button>
          </>
        )}
      </div>
    </div>
  );
}
