import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ReactNode,
  type RefObject,
} from "react";
import { createPortal } from "react-dom";
import { isAnyDialogOpen } from "./dialogStack";
import { LAYER } from "./layers";
import { sheetPlacement, type SheetPlacement } from "./sheetPlacement";
import { useWindowSize } from "./useWindowSize";
import styles from "./Sheet.module.css";

/** Put this attribute on the header buttons that open sheets: pressing them is not "outside". */
export const SHEET_TOGGLE_ATTR = "data-sheet-toggle";
/** Layers whose presses never close a sheet: dialogs and the loading overlay. */
export const KEEPS_SHEETS_ATTR = "data-keeps-sheets";

export interface SheetProps {
  /** "Settings", "Lights", "Stats". */
  title: string;
  onClose: () => void;
  /** The header's icon group; the floating panel's left edge follows its left edge. */
  anchorRef?: RefObject<HTMLElement | null>;
  children?: ReactNode;
}

// A header panel: floating under the header on wide windows, a bottom sheet over a dimmed
// backdrop on narrow ones. Closes on its close button, on Escape while no dialog is open, and
// on a press outside it (the sheet toggles and dialogs excepted).
export function Sheet({ title, onClose, anchorRef, children }: SheetProps) {
  const titleId = useId();
  const panel = useRef<HTMLElement>(null);
  const closeRef = useRef(onClose);
  closeRef.current = onClose;
  const placement = usePlacement(anchorRef);

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    panel.current?.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (e.key === "Escape" && !isAnyDialogOpen()) closeRef.current();
    };
    const onPress = (e: PointerEvent) => {
      const target = e.target as Element | null;
      if (!target || panel.current?.contains(target)) return;
      if (target.closest(`[${SHEET_TOGGLE_ATTR}], [${KEEPS_SHEETS_ATTR}], [aria-modal='true']`)) {
        return;
      }
      closeRef.current();
    };
    document.addEventListener("keydown", onKey);
    document.addEventListener("pointerdown", onPress, true);
    return () => {
      document.removeEventListener("keydown", onKey);
      document.removeEventListener("pointerdown", onPress, true);
      const inside = panel.current?.contains(document.activeElement) ?? false;
      if ((inside || document.activeElement === document.body) && before?.isConnected) {
        before.focus({ preventScroll: true });
      }
    };
  }, []);

  const floating = placement.kind === "floating";
  return createPortal(
    <>
      {!floating && <div className={styles.backdrop} style={{ zIndex: LAYER.sheet }} />}
      <section
        ref={panel}
        className={floating ? styles.floating : styles.bottom}
        style={
          floating
            ? {
                zIndex: LAYER.sheet,
                left: placement.left,
                top: placement.top,
                width: placement.width,
              }
            : { zIndex: LAYER.sheet }
        }
        role="dialog"
        aria-labelledby={titleId}
        tabIndex={-1}
      >
        <div className={styles.head}>
          <h2 id={titleId} className={styles.title}>
            {title}
          </h2>
          <button
            type="button"
            className={styles.close}
            aria-label={`Close ${title.toLowerCase()}`}
            title={`Close ${title.toLowerCase()}`}
            onClick={onClose}
          >
            ×
          </button>
        </div>
        <div className={styles.body}>{children}</div>
      </section>
    </>,
    document.body,
  );
}

const HEADER_GAP = 8;

// Recomputed on every resize, a height-only one too: the header's height follows the
// window's (a short window draws a compact header).
function usePlacement(anchorRef?: RefObject<HTMLElement | null>): SheetPlacement {
  const { width, height } = useWindowSize();
  const [placement, setPlacement] = useState<SheetPlacement>(() => sheetPlacement(width, 0, 0));
  useLayoutEffect(() => {
    const anchor = anchorRef?.current;
    const rect = anchor?.getBoundingClientRect();
    const header = anchor?.closest("header")?.getBoundingClientRect() ?? rect;
    setPlacement(sheetPlacement(width, rect?.left ?? 0, (header?.bottom ?? 0) + HEADER_GAP));
  }, [width, height, anchorRef]);
  return placement;
}
