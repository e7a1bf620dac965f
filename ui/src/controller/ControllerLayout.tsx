import type { ReactNode } from "react";
import type { LayoutMode } from "../primitives/layoutMode";
import { useLayoutMode } from "../primitives/useLayoutMode";
import styles from "./ControllerLayout.module.css";

export interface ControllerLayoutProps {
  /** Profile row, temperature, target, heat mode. */
  left: ReactNode;
  /** Curve editor and countdown, under the controls. */
  leftBottom: ReactNode;
  /** Fire button with its ring, hold time. */
  right: ReactNode;
  /** The layout mode; by default the one of the current window size. */
  mode?: LayoutMode;
}

// The controller screen's two regions arranged for the layout mode. Each mode's class sets
// `--fire-size` and `--compact` for the regions inside to read.
export function ControllerLayout({ left, leftBottom, right, mode }: ControllerLayoutProps) {
  const current = useLayoutMode();
  const active = mode ?? current.mode;
  return (
    <div className={`${styles.layout} ${styles[active]}`} data-layout={active}>
      <div className={styles.left} data-region="left">
        {left}
      </div>
      <div className={styles.leftBottom} data-region="bottom">
        {leftBottom}
      </div>
      <div className={styles.right} data-region="right">
        {right}
      </div>
    </div>
  );
}
