import { useRef, type KeyboardEvent } from "react";
import styles from "./SectionTabs.module.css";

export interface TabItem<T extends string> {
  id: T;
  label: string;
  /** A count shown beside the label, with its own accessible label. */
  badge?: { count: number; label: string };
}

export interface SectionTabsProps<T extends string> {
  label: string;
  tabs: readonly TabItem<T>[];
  selected: T;
  onSelect: (id: T) => void;
  /** The id of the panel the tabs control. */
  panelId: string;
  /** Prefix of each tab's element id, so the panel can name its tab. */
  idPrefix: string;
}

export const tabElementId = (prefix: string, id: string) => `${prefix}-${id}`;

const STEP: Record<string, number> = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 };

// A row of tabs: the selected one takes the focus stop, arrow keys, Home and End move
// between them and select as they go.
export function SectionTabs<T extends string>({
  label,
  tabs,
  selected,
  onSelect,
  panelId,
  idPrefix,
}: SectionTabsProps<T>) {
  const list = useRef<HTMLDivElement>(null);
  const onKeyDown = (e: KeyboardEvent) => {
    const at = tabs.findIndex((t) => t.id === selected);
    let next: number;
    if (e.key in STEP) next = (at + STEP[e.key] + tabs.length) % tabs.length;
    else if (e.key === "Home") next = 0;
    else if (e.key === "End") next = tabs.length - 1;
    else return;
    e.preventDefault();
    onSelect(tabs[next].id);
    list.current?.querySelectorAll<HTMLElement>('[role="tab"]')[next]?.focus();
  };
  return (
    <div className={styles.tabs} role="tablist" aria-label={label} ref={list} onKeyDown={onKeyDown}>
      {tabs.map((t) => (
        <button
          key={t.id}
          type="button"
          role="tab"
          id={tabElementId(idPrefix, t.id)}
          className={styles.tab}
          aria-selected={t.id === selected}
          aria-controls={panelId}
          tabIndex={t.id === selected ? 0 : -1}
          onClick={() => onSelect(t.id)}
        >
          {t.label}
          {t.badge && (
            <span className={styles.badge} aria-label={t.badge.label}>
              {t.badge.count}
            </span>
          )}
        </button>
      ))}
    </div>
  );
}
