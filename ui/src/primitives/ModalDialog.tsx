import { useEffect, useId, useRef, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { isTopDialog, pushDialog, removeDialog } from "./dialogStack";
import { focusablesIn, nextFocusIndex } from "./focusCycle";
import { LAYER } from "./layers";
import styles from "./ModalDialog.module.css";

export interface ModalDialogProps {
  /** The heading that names the dialog. */
  title?: ReactNode;
  /** Instead of `title`: the id of the body's own heading that names the dialog. */
  labelledBy?: string;
  children?: ReactNode;
  /** Buttons under the body; none draws no action row. */
  actions?: ReactNode;
  /** Stack the action buttons vertically, full width. */
  stackedActions?: boolean;
  /** The dialog is closable (Escape, backdrop) only while this is given. */
  onClose?: () => void;
  /** A press on the dimmed area does not close the dialog. */
  keepOnBackdrop?: boolean;
  /** Body text aligned left instead of centred. */
  alignLeft?: boolean;
}

// Every dialog of the program: dimmed, blurred overlay with a centred box. Focus moves into
// the box on open and back on close; Tab cycles inside the box; Escape closes a closable
// dialog and goes no further, so a sheet under it stays open.
export function ModalDialog(props: ModalDialogProps) {
  const { title, labelledBy, children, actions, stackedActions, onClose, keepOnBackdrop } = props;
  const { alignLeft } = props;
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;

  useEffect(() => {
    const id = pushDialog();
    const before = document.activeElement as HTMLElement | null;
    box.current?.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (!isTopDialog(id) || !box.current) return;
      if (e.key === "Escape") {
        e.stopPropagation();
        e.preventDefault();
        closeRef.current?.();
      } else if (e.key === "Tab") {
        e.preventDefault();
        moveFocus(box.current, e.shiftKey);
      }
    };
    document.addEventListener("keydown", onKey, true);
    return () => {
      document.removeEventListener("keydown", onKey, true);
      removeDialog(id);
      if (before && before.isConnected) before.focus({ preventScroll: true });
    };
  }, []);

  const backdropCloses = onClose !== undefined && !keepOnBackdrop;
  return createPortal(
    <div
      className={styles.overlay}
      style={{ zIndex: LAYER.dialog }}
      data-keeps-sheets=""
      onPointerDown={(e) => {
        if (e.target === e.currentTarget && backdropCloses) onClose();
      }}
    >
      <div
        ref={box}
        className={alignLeft ? `${styles.box} ${styles.left}` : styles.box}
        role="dialog"
        aria-modal="true"
        aria-labelledby={labelledBy ?? titleId}
        tabIndex={-1}
      >
        {labelledBy === undefined && (
          <h2 id={titleId} className={styles.title}>
            {title}
          </h2>
        )}
        <div className={styles.body}>{children}</div>
        {actions && (
          <div className={stackedActions ? `${styles.actions} ${styles.stacked}` : styles.actions}>
            {actions}
          </div>
        )}
      </div>
    </div>,
    document.body,
  );
}

function moveFocus(box: HTMLElement, backwards: boolean) {
  const items = focusablesIn(box);
  const current = items.indexOf(document.activeElement as HTMLElement);
  const next = nextFocusIndex(items.length, current, backwards);
  if (next !== null) items[next].focus();
}
