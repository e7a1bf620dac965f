// Dragging a node on the graph: the point follows the pointer with the offset it had when it
// was picked up, within its time and rate bounds; on a locked curve the drag shifts or
// stretches the whole curve instead; holding the last point at the right edge grows the span.
import { MAX_TIME_SECS, clampTemp, clampTime, type Curve } from "./curveRules";
import { tempBounds, timeBounds } from "./pointBounds";
import { PLOT_RIGHT, nodeAt, nodePosition, tempOfY, timeOfX, type ViewPoint } from "./plotGeometry";
import { grownSpan } from "./plotSpan";
import { shiftCurve, stretchCurve } from "./shapeLock";

// none: a free drag on an unlocked curve, or a locked last point not yet moved far enough
// to tell a stretch from a shift.
export type DragMode = "none" | "shift" | "stretch";

export interface DragState {
  index: number;
  locked: boolean;
  // Node centre minus pointer when the drag began; kept for the whole drag.
  offset: ViewPoint;
  start: ViewPoint;
  pointer: ViewPoint;
  mode: DragMode;
  startCurve: Curve;
  liveSpan: number;
  heldSecs: number;
  lastFrameMs: number;
  grew: boolean;
}

export interface DragStep {
  drag: DragState;
  curve: Curve;
}

// Within this distance of the plot's right edge the span grows while the last point is held.
const EDGE_ZONE = 15;
// A locked last point picks stretch or shift once the pointer has moved this far.
const LOCKED_DECISION_DISTANCE = 4;
// Longer gaps between frames count as this much holding time.
const MAX_FRAME_STEP_MS = 100;
const MS_PER_SEC = 1000;

function isLastButNotFirst(curve: Curve, index: number): boolean {
  return index === curve.length - 1 && index !== 0;
}

function effectiveX(drag: DragState): number {
  return Math.min(drag.pointer.x + drag.offset.x, PLOT_RIGHT);
}

function effectiveY(drag: DragState): number {
  return drag.pointer.y + drag.offset.y;
}

function inEdgeZone(drag: DragState): boolean {
  return effectiveX(drag) >= PLOT_RIGHT - EDGE_ZONE;
}

export function beginDrag(
  curve: Curve,
  span: number,
  locked: boolean,
  pointer: ViewPoint,
  nowMs: number,
): DragState | null {
  const index = nodeAt(curve, span, pointer);
  if (index === null) return null;
  const node = nodePosition(curve, index, span);
  return {
    index,
    locked,
    offset: { x: node.x - pointer.x, y: node.y - pointer.y },
    start: pointer,
    pointer,
    mode: locked && !isLastButNotFirst(curve, index) ? "shift" : "none",
    startCurve: curve,
    liveSpan: span,
    heldSecs: 0,
    lastFrameMs: nowMs,
    grew: false,
  };
}

function moveFreely(drag: DragState, curve: Curve): Curve {
  const i = drag.index;
  const times = timeBounds(curve, i);
  const wantedTime = Math.round(timeOfX(effectiveX(drag), drag.liveSpan));
  const timeSecs = i === 0 ? 0 : Math.min(times.hi, Math.max(times.lo, wantedTime));
  const temps = tempBounds(curve, i, timeSecs);
  const wantedTemp = Math.round(tempOfY(effectiveY(drag)));
  const tempF = Math.min(temps.hi, Math.max(temps.lo, wantedTemp));
  const point = { tempF: clampTemp(tempF), timeSecs: clampTime(timeSecs) };
  return curve.map((p, j) => (j === i ? point : p));
}

function decideLockedMode(drag: DragState): DragMode {
  const dx = drag.pointer.x - drag.start.x;
  const dy = drag.pointer.y - drag.start.y;
  if (Math.hypot(dx, dy) < LOCKED_DECISION_DISTANCE) return "none";
  return Math.abs(dx) > Math.abs(dy) ? "stretch" : "shift";
}

// The curve for the drag's current pointer and span.
function applyDrag(drag: DragState, curve: Curve): DragStep {
  if (!drag.locked) return { drag, curve: moveFreely(drag, curve) };
  const mode = drag.mode === "none" ? decideLockedMode(drag) : drag.mode;
  const decided = mode === drag.mode ? drag : { ...drag, mode };
  if (mode === "shift") {
    return {
      drag: decided,
      curve: shiftCurve(drag.startCurve, drag.index, tempOfY(effectiveY(drag))),
    };
  }
  if (mode === "stretch") {
    return {
      drag: decided,
      curve: stretchCurve(drag.startCurve, timeOfX(effectiveX(drag), drag.liveSpan)),
    };
  }
  return { drag: decided, curve };
}

// Whether holding this drag at the right edge grows the span: the last point moved freely
// or stretched, with the pointer in the edge zone and the span not yet at 90 s.
export function growsAtEdge(drag: DragState, curve: Curve): boolean {
  if (!isLastButNotFirst(curve, drag.index) || !inEdgeZone(drag)) return false;
  if (drag.locked && drag.mode !== "stretch") return false;
  return drag.liveSpan < MAX_TIME_SECS;
}

export function moveDrag(
  drag: DragState,
  curve: Curve,
  pointer: ViewPoint,
  nowMs: number,
): DragStep {
  let moved: DragState = { ...drag, pointer };
  // Leaving the edge zone resets the holding; holding time counts from entering it.
  if (!inEdgeZone(moved)) moved = { ...moved, heldSecs: 0, lastFrameMs: nowMs };
  return applyDrag(moved, curve);
}

// One display frame: while held at the edge the span grows for the time since the last
// frame (at most 0.1 s) and the drag is applied again, so the point walks later.
export function dragFrame(drag: DragState, curve: Curve, nowMs: number): DragStep {
  const stepMs = Math.min(MAX_FRAME_STEP_MS, Math.max(0, nowMs - drag.lastFrameMs));
  if (!growsAtEdge(drag, curve))
    return { drag: { ...drag, lastFrameMs: nowMs, heldSecs: 0 }, curve };
  const heldSecs = drag.heldSecs + stepMs / MS_PER_SEC;
  const liveSpan = grownSpan(drag.liveSpan, drag.heldSecs, heldSecs);
  const grown = {
    ...drag,
    heldSecs,
    liveSpan,
    lastFrameMs: nowMs,
    grew: drag.grew || liveSpan > drag.liveSpan,
  };
  return applyDrag(grown, curve);
}
