import { createPortal } from "react-dom";
import { LAYER } from "../primitives/layers";
import type { LoadingBar } from "./loadingContent";
import styles from "./LoadingOverlay.module.css";

export interface LoadingOverlayProps {
  title: string;
  /** "indeterminate" for a moving bar, otherwise the filled fraction 0–1. */
  bar: LoadingBar;
  line?: string | null;
}

// The full-window scrim while a rig connects and loads: takes every pointer press and is
// marked busy; only the device chooser sits above it.
export function LoadingOverlay({ title, bar, line }: LoadingOverlayProps) {
  const moving = bar === "indeterminate";
  const percent = moving ? undefined : Math.round(Math.min(1, Math.max(0, bar)) * 100);
  return createPortal(
    <div
      className={styles.scrim}
      style={{ zIndex: LAYER.loading }}
      role="status"
      aria-busy="true"
      data-keeps-sheets=""
      aria-label="Loading profiles"
      onPointerDown={(e) => e.preventDefault()}
    >
      <div className={styles.box}>
        <p className={styles.title}>{title}</p>
        <div
          className={styles.track}
          role="progressbar"
          aria-label={title}
          aria-valuemin={moving ? undefined : 0}
          aria-valuemax={moving ? undefined : 100}
          aria-valuenow={percent}
        >
          <div
            className={moving ? styles.moving : styles.fill}
            style={moving ? undefined : { width: `${percent}%` }}
          />
        </div>
        {line && <p className={styles.line}>{line}</p>}
      </div>
    </div>,
    document.body,
  );
}
