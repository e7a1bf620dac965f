import { useEffect, useMemo, useReducer, useRef, useState } from "react";
import styles from "./Controls.module.css";
import { TargetStepper } from "./stepping";
import { TargetFieldState, fieldNumber, targetText, targetToSend } from "./targetField";
import { toDisplay, unitMark, type Unit } from "./temperature";

export const MAX_OFFSET_F = 50;

export interface TargetControlProps {
  targetTemp: number;
  unit: Unit;
  heating: boolean;
  // The rig's firmware has quick adjust.
  quickAdjust: boolean;
  tempOffset: number;
  // The current mode is Custom (the curve sets the temperature).
  custom: boolean;
  onSetTemperature(tempF: number): void;
  onNudge(direction: 1 | -1): void;
}

// The offset beside "Target": "+10°F", or in °C offset × 5 / 9 to the half degree.
export function offsetText(offsetF: number, unit: Unit): string {
  const value = unit === "F" ? Math.abs(offsetF) : Math.round((Math.abs(offsetF) * 10) / 9) / 2;
  return `${offsetF < 0 ? "−" : "+"}${value}${unitMark(unit)}`;
}

// "−", the target field and "+": press-and-hold stepping while idle, quick adjust while
// heating on firmware that has it.
export function TargetControl(props: TargetControlProps) {
  const { targetTemp, unit, heating, quickAdjust, tempOffset, custom } = props;
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const [text, setText] = useState("");
  const latest = useRef(props);
  latest.current = props;
  const field = useMemo(() => new TargetFieldState(rerender), []);
  const stepper = useMemo(
    () =>
      new TargetStepper({
        show: (v) => setText(String(v)),
        send: (tempF) => latest.current.onSetTemperature(tempF),
        ended: () => field.steppingEnded(),
      }),
    [field],
  );
  useEffect(() => () => field.dispose(), [field]);
  useEffect(() => {
    if (heating && stepper.stepping) {
      stepper.heatingStarted();
      field.steppingEnded(false);
    }
  }, [heating, stepper, field]);

  const nudging = heating && quickAdjust;
  const hidden = heating ? !quickAdjust : custom;
  const shown = field.followsRecord ? targetText(targetTemp, unit) : text;

  const press = (direction: 1 | -1) => {
    if (nudging) {
      props.onNudge(direction);
      return;
    }
    const start = fieldNumber(shown, unit) ?? toDisplay(targetTemp, unit);
    field.steppingStarted();
    stepper.press(direction, start, unit);
  };
  const release = () => stepper.release();
  const stepButton = (direction: 1 | -1) => {
    const name = nudging
      ? direction < 0
        ? "Lower this session 5°F"
        : "Raise this session 5°F"
      : direction < 0
        ? "Lower target"
        : "Raise target";
    const disabled =
      nudging && (direction < 0 ? tempOffset <= -MAX_OFFSET_F : tempOffset >= MAX_OFFSET_F);
    return (
      <button
        type="button"
        className={`${styles.chip} ${hidden ? styles.hidden : ""}`}
        aria-label={name}
        aria-hidden={hidden || undefined}
        tabIndex={hidden ? -1 : undefined}
        disabled={disabled}
        onPointerDown={() => press(direction)}
        onPointerUp={release}
        onPointerLeave={release}
        onPointerCancel={release}
        onKeyDown={(e) => {
          if (e.key === "Enter" || e.key === " ") {
            e.preventDefault();
            press(direction);
            release();
          }
        }}
      >
        {direction < 0 ? "−" : "+"}
      </button>
    );
  };

  return (
    <div className={styles.row}>
      <label className={styles.label} htmlFor="target-field">
        Target
        {nudging && tempOffset !== 0 && ` ${offsetText(tempOffset, unit)}`}
      </label>
      {stepButton(-1)}
      <input
        id="target-field"
        className={`${styles.field} ${shown.length > 3 ? styles.wide : ""}`}
        inputMode={unit === "F" ? "numeric" : "decimal"}
        value={shown}
        onFocus={() => {
          setText(shown);
          field.focus();
        }}
        onChange={(e) => setText(e.target.value)}
        onBlur={(e) => {
          field.blur();
          const tempF = targetToSend(e.target.value, unit);
          if (tempF !== null) props.onSetTemperature(tempF);
        }}
        onKeyDown={(e) => {
          if (e.key === "Enter") e.currentTarget.blur();
        }}
      />
      <span>{unitMark(unit)}</span>
      {stepButton(1)}
    </div>
  );
}
