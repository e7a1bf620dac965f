import { useEffect, useId, useRef, useState } from "react";
import type { ProfileNamesState, ProfileNamesStatus } from "../contract/profileNames";
import styles from "./Controls.module.css";
import own from "./ProfileNameRow.module.css";
import {
  type Editing,
  limitCodePoints,
  markView,
  nameEditable,
  nameOf,
  namePlaceholder,
  nameTooltip,
  saveOnLeave,
} from "./profileNameField";

export interface ProfileNameRowProps {
  status: ProfileNamesStatus;
  names: ProfileNamesState["names"];
  mark: ProfileNamesState["mark"];
  profile: number;
  onSave(slot: number, name: string): void;
}

// "Profile name:" and the current profile's name. Enter (or leaving the field) saves, Escape
// leaves it as it was; switching profiles while typing saves the name for the profile typed
// for. The mark beside it follows the save.
export function ProfileNameRow({ status, names, mark, profile, onSave }: ProfileNameRowProps) {
  const shown = nameOf(names, profile);
  const [draft, setDraft] = useState<string | null>(null);
  const editing = useRef<Editing | null>(null);
  const cancelled = useRef(false);
  const field = useRef<HTMLInputElement>(null);
  const id = useId();
  useEffect(() => {
    if (editing.current && editing.current.slot !== profile) field.current?.blur();
  }, [profile]);
  const view = markView(mark);
  return (
    <div className={`${styles.row} ${own.row}`}>
      <label htmlFor={id} className={styles.label}>
        Profile name:
      </label>
      <input
        id={id}
        ref={field}
        className={own.field}
        value={draft ?? shown}
        placeholder={namePlaceholder(status, profile)}
        title={nameTooltip(status)}
        disabled={!nameEditable(status, profile)}
        autoComplete="off"
        spellCheck={false}
        onFocus={() => {
          editing.current = { slot: profile, remembered: shown };
          cancelled.current = false;
          setDraft(shown);
        }}
        onChange={(e) => setDraft(limitCodePoints(e.target.value))}
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            e.currentTarget.blur();
          } else if (e.key === "Escape") {
            e.preventDefault();
            e.stopPropagation();
            cancelled.current = true;
            e.currentTarget.blur();
          }
        }}
        onBlur={() => {
          const save = saveOnLeave(editing.current, draft ?? "", cancelled.current);
          editing.current = null;
          setDraft(null);
          if (save) onSave(save.slot, save.name);
        }}
      />
      <span className={own.markSlot} role="status">
        {view && (
          <span
            className={own.mark}
            data-kind={view.kind}
            role="img"
            aria-label={view.label}
            title={view.label}
          >
            {view.text}
          </span>
        )}
      </span>
    </div>
  );
}
