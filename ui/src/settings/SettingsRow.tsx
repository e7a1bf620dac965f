import type { ReactNode } from "react";
import styles from "./SettingsRow.module.css";

export interface SettingsRowProps {
  label: ReactNode;
  note?: string;
  /** The row's control(s), on the right. */
  children?: ReactNode;
  /** Drawn across the whole row under the label (sliders). */
  below?: ReactNode;
}

// One labelled row of a settings sheet.
export function SettingsRow({ label, note, children, below }: SettingsRowProps) {
  return (
    <div className={styles.row}>
      <div className={styles.line}>
        <div className={styles.text}>
          <div className={styles.label}>{label}</div>
          {note && <div className={styles.note}>{note}</div>}
        </div>
        <div className={styles.controls}>{children}</div>
      </div>
      {below}
    </div>
  );
}

export function SettingsGroup({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className={styles.group} aria-label={title}>
      <h3 className={styles.groupTitle}>{title}</h3>
      {children}
    </section>
  );
}
