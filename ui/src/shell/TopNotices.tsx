import type { ReactNode } from "react";
import { LAYER } from "../primitives/layers";
import styles from "./TopNotices.module.css";

// The strip at the top centre where the activity notice and the error toast stack.
export function TopNotices({ children }: { children: ReactNode }) {
  return (
    <div className={styles.stack} style={{ zIndex: LAYER.notice }}>
      {children}
    </div>
  );
}
