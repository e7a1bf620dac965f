// The editor's state and every change a person can make to it: where the working curve comes
// from, selection, pointer drags and display frames, adding, removing, typed values and the
// plot span. Pure: time comes in as an argument.
import {
  DEFAULT_CURVE,
  MAX_POINTS,
  curvesEqual,
  normaliseCurve,
  rateViolations,
  readCurveList,
  type Curve,
} from "./curveRules";
import { beginDrag, dragFrame, growsAtEdge, moveDrag, type DragState } from "./curveDrag";
import { nodeAt, tempOfY, timeOfX, type ViewPoint } from "./plotGeometry";
import {
  easedSpan,
  easingDone,
  effectiveSpan,
  settledSpan,
  startEasing,
  type SpanEasing,
} from "./plotSpan";
import {
  addPointAt,
  addPointInWidestGap,
  removePoint,
  setPointTemp,
  setPointTime,
} from "./pointEdits";
import { shiftCurve, stretchCurve } from "./shapeLock";

export interface EditorState {
  curve: Curve;
  // Set by any edit; only a reset clears it.
  dirty: boolean;
  selected: number | null;
  // A span chosen by the interaction; null for the automatic span.
  chosenSpan: number | null;
  easing: SpanEasing | null;
  drag: DragState | null;
}

function fresh(curve: Curve): EditorState {
  return { curve, dirty: false, selected: 0, chosenSpan: null, easing: null, drag: null };
}

function rigCurveOrDefault(rigCurve: Curve): Curve {
  return rigCurve.length > 0 ? normaliseCurve(rigCurve) : DEFAULT_CURVE;
}

// A new panel: the rig's curve, else the stored working curve when it holds a point, else the
// default curve.
export function openEditor(rigCurve: Curve, storedCurve: unknown): EditorState {
  if (rigCurve.length > 0) return fresh(normaliseCurve(rigCurve));
  const stored = readCurveList(storedCurve);
  return fresh(stored && stored.length > 0 ? normaliseCurve(stored) : DEFAULT_CURVE);
}

// A curve reported by the rig replaces the working curve while nothing has been edited.
export function takeRigCurve(state: EditorState, rigCurve: Curve): EditorState {
  if (state.dirty || state.drag || rigCurve.length === 0) return state;
  return fresh(normaliseCurve(rigCurve));
}

// A new connection or profile starts over from the rig's curve.
export function resetWorkingCurve(rigCurve: Curve): EditorState {
  return fresh(rigCurveOrDefault(rigCurve));
}

export function plotSpan(state: EditorState): number {
  // While settling, the eased value is drawn as it is, even a moment short of the last point.
  if (state.easing && state.chosenSpan !== null) return state.chosenSpan;
  return effectiveSpan(state.curve, state.chosenSpan, state.drag?.liveSpan ?? null);
}

function withCurve(state: EditorState, curve: Curve): EditorState {
  if (curve === state.curve || curvesEqual(curve, state.curve)) return state;
  return { ...state, curve, dirty: true };
}

export function select(state: EditorState, index: number): EditorState {
  return { ...state, selected: state.selected === index ? null : index };
}

export function pointerDown(
  state: EditorState,
  pointer: ViewPoint,
  locked: boolean,
  nowMs: number,
): EditorState {
  const drag = beginDrag(state.curve, plotSpan(state), locked, pointer, nowMs);
  if (!drag) return state;
  // A new drag stops any settling where it is.
  return { ...state, drag, selected: drag.index, easing: null };
}

export function pointerMove(state: EditorState, pointer: ViewPoint, nowMs: number): EditorState {
  if (!state.drag) return state;
  const step = moveDrag(state.drag, state.curve, pointer, nowMs);
  return withCurve({ ...state, drag: step.drag }, step.curve);
}

export function pointerUp(state: EditorState, nowMs: number): EditorState {
  const { drag, curve } = state;
  if (!drag) return state;
  const released = { ...state, drag: null };
  if (drag.index === curve.length - 1 && drag.index !== 0) {
    const target = settledSpan(curve);
    const easing = startEasing(drag.liveSpan, target, nowMs);
    return { ...released, easing, chosenSpan: easing ? drag.liveSpan : target };
  }
  if (drag.grew) return { ...released, chosenSpan: Math.round(drag.liveSpan) };
  return released;
}

// Whether the component should keep asking for display frames.
export function needsFrames(state: EditorState): boolean {
  return state.easing !== null || (state.drag !== null && growsAtEdge(state.drag, state.curve));
}

export function frame(state: EditorState, nowMs: number): EditorState {
  let next = state;
  if (next.drag) {
    const step = dragFrame(next.drag, next.curve, nowMs);
    next = withCurve({ ...next, drag: step.drag }, step.curve);
  }
  if (next.easing) {
    const done = easingDone(next.easing, nowMs);
    next = {
      ...next,
      chosenSpan: done ? next.easing.to : easedSpan(next.easing, nowMs),
      easing: done ? null : next.easing,
    };
  }
  return next;
}

export function addPoint(state: EditorState, locked: boolean): EditorState {
  if (locked) return state;
  const added = addPointInWidestGap(state.curve);
  if (!added) return state;
  return withCurve({ ...state, selected: added.index }, added.curve);
}

// A double-click on the graph away from every node adds a point there.
export function addPointAtPointer(
  state: EditorState,
  pointer: ViewPoint,
  locked: boolean,
): EditorState {
  if (locked || state.drag || state.curve.length >= MAX_POINTS) return state;
  const span = plotSpan(state);
  if (nodeAt(state.curve, span, pointer) !== null) return state;
  const added = addPointAt(state.curve, timeOfX(pointer.x, span), tempOfY(pointer.y));
  if (!added) return state;
  return withCurve({ ...state, selected: added.index }, added.curve);
}

export function removePointAt(state: EditorState, index: number, locked: boolean): EditorState {
  if (locked) return state;
  const removed = removePoint(state.curve, index, state.selected);
  if (!removed) return state;
  return withCurve({ ...state, selected: removed.selected }, removed.curve);
}

// A typed temperature: within the point's bounds, or, locked, a shift of the whole curve.
export function typeTemp(
  state: EditorState,
  index: number,
  tempF: number,
  locked: boolean,
): EditorState {
  const curve = locked
    ? shiftCurve(state.curve, index, tempF)
    : setPointTemp(state.curve, index, tempF);
  return withCurve(state, curve);
}

// A typed time: within the point's bounds, or, locked, a stretch (last point only). The first
// point's time is fixed.
export function typeTime(
  state: EditorState,
  index: number,
  timeSecs: number,
  locked: boolean,
): EditorState {
  if (index === 0) return state;
  if (!locked) return withCurve(state, setPointTime(state.curve, index, timeSecs));
  if (index !== state.curve.length - 1) return state;
  return withCurve(state, stretchCurve(state.curve, timeSecs));
}

function sameSet(a: ReadonlySet<number>, b: ReadonlySet<number>): boolean {
  return a.size === b.size && [...a].every((i) => b.has(i));
}

// Whether a change made during a drag or a settling can be drawn onto the elements already on
// the page (node positions, the line, the readouts): the same points, selection and rate
// violations. Anything else needs a full redraw.
export function drawsLive(before: EditorState, after: EditorState): boolean {
  return (
    (after.drag !== null || after.easing !== null) &&
    before.curve.length === after.curve.length &&
    before.selected === after.selected &&
    sameSet(rateViolations(before.curve), rateViolations(after.curve))
  );
}

// The readout above the graph.
export function plotMaxText(state: EditorState): string {
  return `Plot max: ${Math.round(plotSpan(state))}s`;
}

export function hasRateViolation(state: EditorState): boolean {
  return rateViolations(state.curve).size > 0;
}

export function canApply(state: EditorState, disabled: boolean): boolean {
  return !disabled && state.curve.length > 0 && !hasRateViolation(state);
}
