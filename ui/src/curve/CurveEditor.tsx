// The "Custom curve" panel: a collapsible editor of the current profile's curve with its
// graph, point list, rate warning and the two actions. All editing rules live in the pure
// modules beside it; this component maps pointer events and display frames onto them and
// hands the results to the host through its callbacks.
import { useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import { CurveGraph } from "./CurveGraph";
import { CurvePointList } from "./CurvePointList";
import {
  COOL_RATE_F_PER_SEC,
  HEAT_RATE_F_PER_SEC,
  MAX_POINTS,
  curvesEqual,
  rateViolations,
  type Curve,
  type CurvePoint,
} from "./curveRules";
import {
  addPoint,
  addPointAtPointer,
  canApply,
  plotMaxText,
  plotSpan,
  pointerDown,
  pointerMove,
  pointerUp,
  removePointAt,
  select,
  typeTemp,
  typeTime,
} from "./editorState";
import { isProfileLocked, type LockMap } from "./lockMap";
import type { TempUnit } from "./temperatureUnits";
import { useCurveEditorState } from "./useCurveEditorState";
import styles from "./CurveEditor.module.css";

export interface CurveEditorProps {
  // Changes of the connection key or the profile reset the working curve.
  connectionKey: string | number;
  // The active profile (1 while the rig has not reported one).
  profile: number;
  // The rig's curve for that profile, possibly empty.
  rigCurve: readonly CurvePoint[];
  unit: TempUnit;
  disabled: boolean;
  // The rig is heating: the curve can be edited, but "Apply to device" waits (the host
  // refuses curve writes until the session ends).
  applyLocked?: boolean;
  // The kept working curve as the host read it (curve_get), used when the panel is created.
  storedCurve: unknown;
  // Profiles with the shape locked, as the host keeps them.
  locks: LockMap;
  onApply(points: CurvePoint[]): void;
  // Every change of the working curve (after a drag, once it ends).
  onWorkingCurveChange(points: CurvePoint[]): void;
  onLockChange(profile: number, locked: boolean): void;
  // The panel has been created.
  onOpen(): void;
}

const RATE_WARNING = `Transition too fast — the device can only heat ${HEAT_RATE_F_PER_SEC}°F/s and cool ${COOL_RATE_F_PER_SEC}°F/s.`;

function Chevron({ open }: { open: boolean }) {
  return (
    <svg
      className={open ? styles.chevronOpen : styles.chevron}
      viewBox="0 0 16 16"
      aria-hidden="true"
    >
      <path d="M4 6l4 4 4-4" />
    </svg>
  );
}

// Scrolls the panel into view: its top when it is taller than the window, else the least movement.
function revealOnNextFrame(el: HTMLElement | null) {
  requestAnimationFrame(() => {
    if (!el) return;
    const tall = el.getBoundingClientRect().height > window.innerHeight;
    el.scrollIntoView?.({ behavior: "smooth", block: tall ? "start" : "nearest" });
  });
}

export function CurveEditor(props: CurveEditorProps) {
  const { profile, unit, disabled } = props;
  const locked = isProfileLocked(props.locks, profile);
  const { state, update, live, subscribe } = useCurveEditorState(
    props.rigCurve,
    props.storedCurve,
    `${props.connectionKey}/${profile}`,
  );
  const [collapsed, setCollapsed] = useState(true);
  const panel = useRef<HTMLElement>(null);
  const plotMax = useRef<HTMLDivElement>(null);
  const bodyId = useId();

  // "Plot max" follows the span between renders (it grows while the last point is held).
  useLayoutEffect(
    () =>
      subscribe((s) => {
        const text = plotMaxText(s);
        if (plotMax.current && plotMax.current.textContent !== text)
          plotMax.current.textContent = text;
      }),
    [subscribe],
  );

  // Once per panel: the host drops the leftover collapsed flag.
  const onOpen = useRef(props.onOpen);
  useEffect(() => {
    onOpen.current();
  }, []);

  const { onWorkingCurveChange } = props;

  // The working curve is kept after every change, but not on every move of a drag.
  const kept = useRef<Curve>(state.curve);
  const dragging = state.drag !== null;
  useEffect(() => {
    if (dragging || curvesEqual(kept.current, state.curve)) return;
    kept.current = state.curve;
    onWorkingCurveChange([...state.curve]);
  }, [state.curve, dragging, onWorkingCurveChange]);

  const toggle = () => {
    if (collapsed) revealOnNextFrame(panel.current);
    setCollapsed(!collapsed);
  };
  const toggleLock = () => props.onLockChange(profile, !locked);
  const violating = rateViolations(state.curve);
  const addDisabled = disabled || locked || state.curve.length >= MAX_POINTS;

  return (
    <section ref={panel} className={styles.panel} aria-label="Custom curve">
      <button
        type="button"
        className={styles.header}
        aria-expanded={!collapsed}
        aria-controls={bodyId}
        onClick={toggle}
      >
        <span>Custom curve</span>
        <Chevron open={!collapsed} />
      </button>
      {!collapsed && (
        <div id={bodyId} className={styles.body}>
          <div className={styles.plotMax}>
            <div ref={plotMax} className={styles.plotMaxText}>
              {plotMaxText(state)}
            </div>
          </div>
          <CurveGraph
            curve={state.curve}
            span={plotSpan(state)}
            selected={state.selected}
            violating={violating}
            locked={locked}
            dragging={dragging}
            onPointerDown={(at) =>
              !disabled &&
              update((s) => pointerDown(s, at, locked, performance.now())).drag !== null
            }
            onPointerMove={(at) => live((s) => pointerMove(s, at, performance.now()))}
            onPointerUp={() => update((s) => pointerUp(s, performance.now()))}
            onDoubleClick={(at) => !disabled && update((s) => addPointAtPointer(s, at, locked))}
            subscribe={subscribe}
          />
          <CurvePointList
            curve={state.curve}
            selected={state.selected}
            violating={violating}
            unit={unit}
            locked={locked}
            disabled={disabled}
            onSelect={(i) => update((s) => select(s, i))}
            onToggleLock={toggleLock}
            onRemove={(i) => update((s) => removePointAt(s, i, locked))}
            onTypeTemp={(i, t) => update((s) => typeTemp(s, i, t, locked))}
            onTypeTime={(i, t) => update((s) => typeTime(s, i, t, locked))}
            subscribe={subscribe}
          />
          {violating.size > 0 && (
            <p className={styles.warning} role="alert">
              {RATE_WARNING}
            </p>
          )}
          <div className={styles.actions}>
            <button
              type="button"
              className={styles.secondary}
              disabled={addDisabled}
              title={locked ? "Unlock the curve shape to add points" : undefined}
              onClick={() => update((s) => addPoint(s, locked))}
            >
              + Add point
            </button>
            <button
              type="button"
              className={styles.primary}
              disabled={!canApply(state, disabled || (props.applyLocked ?? false))}
              title={violating.size > 0 ? "Fix rate violations before applying" : undefined}
              onClick={() => props.onApply([...state.curve])}
            >
              Apply to device
            </button>
          </div>
        </div>
      )}
    </section>
  );
}
