// The points as a list: one row per point with its label, the lock toggle on the first row
// and remove buttons on the others, and an edit line under the selected row. Between renders
// (during a drag) the subscribed drawer writes the labels and the edit line's values onto
// their elements, as a render would.
import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import type { Curve } from "./curveRules";
import type { EditorState } from "./editorState";
import type { Subscribe } from "./useCurveEditorState";
import {
  displayTemp,
  parseTypedTemp,
  parseTypedTime,
  unitMark,
  type TempUnit,
} from "./temperatureUnits";
import styles from "./CurvePointList.module.css";

export const LOCKED_TOOLTIP = "Curve shape locked: tap to unlock";
export const UNLOCKED_TOOLTIP = "Lock curve shape";

export interface CurvePointListProps {
  curve: Curve;
  selected: number | null;
  violating: ReadonlySet<number>;
  unit: TempUnit;
  locked: boolean;
  disabled: boolean;
  onSelect(index: number): void;
  onToggleLock(): void;
  onRemove(index: number): void;
  onTypeTemp(index: number, tempF: number): void;
  onTypeTime(index: number, timeSecs: number): void;
  // Live changes between renders: the same points and selection.
  subscribe: Subscribe;
}

function pointLabel(curve: Curve, i: number, unit: TempUnit): string {
  const p = curve[i];
  const when = i === 0 ? "Start" : `${p.timeSecs}s`;
  return `${displayTemp(p.tempF, unit)}${unitMark(unit)} @ ${when}`;
}

const pointName = (i: number, label: string) => `Point ${i + 1}: ${label}`;

interface RowElements {
  button: HTMLButtonElement | null;
  label: HTMLSpanElement | null;
}

interface EditInputs {
  temp: HTMLInputElement | null;
  time: HTMLInputElement | null;
}

// A field's shown value, unless a person is typing in it.
function showValue(input: HTMLInputElement | null, value: string) {
  if (input && input !== document.activeElement && input.value !== value) input.value = value;
}

function drawLive(rows: RowElements[], inputs: EditInputs, state: EditorState, unit: TempUnit) {
  const { curve, selected } = state;
  curve.forEach((_, i) => {
    const { button, label } = rows[i] ?? {};
    const text = pointLabel(curve, i, unit);
    if (label && label.textContent !== text) label.textContent = text;
    const name = pointName(i, text);
    if (button && button.getAttribute("aria-label") !== name)
      button.setAttribute("aria-label", name);
  });
  if (selected === null || !curve[selected]) return;
  showValue(inputs.temp, displayTemp(curve[selected].tempF, unit));
  showValue(inputs.time, String(curve[selected].timeSecs));
}

function Padlock({ closed }: { closed: boolean }) {
  return (
    <svg className={styles.padlock} viewBox="0 0 16 16" aria-hidden="true">
      <rect x="3" y="7" width="10" height="7" rx="1.5" />
      <path d={closed ? "M5 7V5a3 3 0 0 1 6 0v2" : "M5 7V5a3 3 0 0 1 5.8-1"} />
    </svg>
  );
}

function LockButton({ locked, onToggle }: { locked: boolean; onToggle(): void }) {
  const tip = locked ? LOCKED_TOOLTIP : UNLOCKED_TOOLTIP;
  return (
    <button
      type="button"
      className={styles.iconButton}
      title={tip}
      aria-label={tip}
      aria-pressed={locked}
      onClick={onToggle}
    >
      <Padlock closed={locked} />
    </button>
  );
}

// A text field holding a draft until it is committed (focus leaves or Enter); an unreadable
// draft is dropped and the field shows the value again.
function DraftField(props: {
  label: string;
  value: string;
  disabled: boolean;
  onCommit(text: string): void;
  input?: (el: HTMLInputElement | null) => void;
}) {
  const [draft, setDraft] = useState<string | null>(null);
  const commit = () => {
    if (draft !== null) props.onCommit(draft);
    setDraft(null);
  };
  const key = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") commit();
  };
  return (
    <label className={styles.field}>
      <span>{props.label}</span>
      <span className={styles.inputBox}>
        <input
          ref={props.input}
          type="text"
          inputMode="decimal"
          value={draft ?? props.value}
          disabled={props.disabled}
          onChange={(e) => setDraft(e.target.value)}
          onBlur={commit}
          onKeyDown={key}
        />
      </span>
    </label>
  );
}

function EditLine(props: CurvePointListProps & { index: number; inputs: EditInputs }) {
  const { curve, index, unit, locked, disabled } = props;
  const isLast = index === curve.length - 1;
  return (
    <div className={styles.editLine}>
      <DraftField
        label={`Temp (${unitMark(unit)})`}
        input={(el) => void (props.inputs.temp = el)}
        value={displayTemp(curve[index].tempF, unit)}
        disabled={disabled}
        onCommit={(text) => {
          const tempF = parseTypedTemp(text, unit);
          if (tempF !== null) props.onTypeTemp(index, tempF);
        }}
      />
      {index === 0 ? (
        <button
          type="button"
          className={styles.lockShape}
          aria-pressed={locked}
          onClick={props.onToggleLock}
        >
          <Padlock closed={locked} />
          Lock shape
        </button>
      ) : (
        <DraftField
          label="Time (s)"
          input={(el) => void (props.inputs.time = el)}
          value={String(curve[index].timeSecs)}
          disabled={disabled || (locked && !isLast)}
          onCommit={(text) => {
            const t = parseTypedTime(text);
            if (t !== null) props.onTypeTime(index, t);
          }}
        />
      )}
    </div>
  );
}

function rowClass(props: CurvePointListProps, i: number): string {
  const classes = [styles.row];
  if (i === props.selected) classes.push(styles.selected);
  else if (props.locked) classes.push(styles.dimmed);
  if (props.violating.has(i)) classes.push(styles.violating);
  return classes.join(" ");
}

export function CurvePointList(props: CurvePointListProps) {
  const { curve, selected, locked, disabled } = props;
  const rows = useRef<(HTMLLIElement | null)[]>([]);
  const scrollTo = useRef<number | null>(null);
  const drawn = useRef<RowElements[]>([]);
  const row = (i: number) => (drawn.current[i] ??= { button: null, label: null });
  const inputs = useRef<EditInputs>({ temp: null, time: null });
  const unit = useRef(props.unit);
  unit.current = props.unit;

  const { subscribe } = props;
  useLayoutEffect(
    () => subscribe((s) => drawLive(drawn.current, inputs.current, s, unit.current)),
    [subscribe],
  );

  useEffect(() => {
    if (scrollTo.current === null || scrollTo.current !== selected) return;
    rows.current[selected]?.scrollIntoView?.({ block: "nearest", behavior: "smooth" });
    scrollTo.current = null;
  }, [selected]);

  const choose = (i: number) => {
    scrollTo.current = selected === i ? null : i;
    props.onSelect(i);
  };

  return (
    <ol className={styles.list}>
      {curve.map((_, i) => {
        const label = pointLabel(curve, i, props.unit);
        return (
          <li key={i} ref={(el) => void (rows.current[i] = el)} className={rowClass(props, i)}>
            <div className={styles.rowLine}>
              <button
                ref={(el) => void (row(i).button = el)}
                type="button"
                className={styles.pointButton}
                aria-pressed={i === selected}
                aria-label={pointName(i, label)}
                onClick={() => choose(i)}
              >
                <span className={styles.number}>{i + 1}</span>
                <span className={styles.label}>
                  <span ref={(el) => void (row(i).label = el)} className={styles.labelText}>
                    {label}
                  </span>
                </span>
              </button>
              {i === 0 && i !== selected && (
                <LockButton locked={locked} onToggle={props.onToggleLock} />
              )}
              {i > 0 && locked && (
                <span
                  className={styles.iconButton}
                  role="img"
                  title="Curve shape is locked"
                  aria-label="Curve shape is locked"
                >
                  <Padlock closed />
                </span>
              )}
              {i > 0 && !locked && (
                <button
                  type="button"
                  className={styles.iconButton}
                  title="Remove point"
                  aria-label="Remove point"
                  disabled={disabled || curve.length <= 2}
                  onClick={() => props.onRemove(i)}
                >
                  ×
                </button>
              )}
            </div>
            {i === selected && <EditLine key={i} {...props} index={i} inputs={inputs.current} />}
          </li>
        );
      })}
    </ol>
  );
}
