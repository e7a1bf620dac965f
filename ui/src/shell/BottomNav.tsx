import type { ReactNode, Ref } from "react";
import { FlameIcon, PeopleIcon } from "../primitives/icons";
import { LAYER } from "../primitives/layers";
import styles from "./BottomNav.module.css";

export type View = "controller" | "social";

export interface BottomNavProps {
  view: View;
  /** Switch to another view ("Controller" on the controller view scrolls to the top instead). */
  onNavigate: (view: View) => void;
  hidden: boolean;
  onToggleHidden: () => void;
  /** Mascot and seasonal bar decorations; not drawn while the bar is hidden. */
  decorations?: ReactNode;
  /** Drawn on the hide toggle (the reindeer of narrow windows); not while the bar is hidden. */
  toggleDecoration?: ReactNode;
  /** The bar holding the entries (the mascot measures the active entry in it). */
  barRef?: Ref<HTMLDivElement>;
}

// The bottom navigation: the two views and the toggle that hides the bar. Hidden, the bar
// slides out and only the toggle stays, as a tab at the bottom edge.
export function BottomNav({
  view,
  onNavigate,
  hidden,
  onToggleHidden,
  decorations,
  toggleDecoration,
  barRef,
}: BottomNavProps) {
  const go = (target: View) => {
    if (target === "controller" && view === "controller") {
      window.scrollTo({ top: 0, behavior: "smooth" });
    } else {
      onNavigate(target);
    }
  };
  const entry = (target: View, label: string, icon: ReactNode) => (
    <button
      type="button"
      className={styles.entry}
      aria-current={view === target ? "page" : undefined}
      tabIndex={hidden ? -1 : undefined}
      onClick={() => go(target)}
    >
      {icon}
      <span>{label}</span>
    </button>
  );
  return (
    <nav
      className={hidden ? `${styles.nav} ${styles.hidden}` : styles.nav}
      style={{ zIndex: LAYER.nav }}
      aria-label="Main navigation"
    >
      <div className={styles.bar} ref={barRef} inert={hidden} aria-hidden={hidden || undefined}>
        {entry("controller", "Controller", <FlameIcon />)}
        {entry("social", "Social", <PeopleIcon />)}
        {!hidden && decorations}
      </div>
      <button
        type="button"
        className={styles.toggle}
        aria-label={hidden ? "Show the navigation bar" : "Hide the navigation bar"}
        title={hidden ? "Show the bar" : "Hide the bar"}
        aria-expanded={!hidden}
        onClick={onToggleHidden}
      >
        {hidden ? "▴" : "▾"}
        {!hidden && toggleDecoration}
      </button>
    </nav>
  );
}
