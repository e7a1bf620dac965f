import { useEffect, useRef } from "react";
import { LAYER } from "./layers";
import styles from "./SocialLayer.module.css";

// The community view: a full-window layer above the controller, which keeps running
// underneath. Its close control returns to the controller.
export function SocialLayer({ onClose }: { onClose: () => void }) {
  const heading = useRef<HTMLHeadingElement>(null);
  useEffect(() => heading.current?.focus({ preventScroll: true }), []);
  return (
    <section
      className={styles.layer}
      style={{ zIndex: LAYER.social }}
      aria-labelledby="social-title"
    >
      <header className={styles.top}>
        <h1 id="social-title" ref={heading} tabIndex={-1}>
          Social
        </h1>
        <button
          type="button"
          className={styles.close}
          aria-label="Close social"
          title="Close"
          onClick={onClose}
        >
          ×
        </button>
      </header>
    </section>
  );
}
