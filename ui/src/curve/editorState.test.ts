import { describe, expect, it } from "vitest";
import { DEFAULT_CURVE, type Curve } from "./curveRules";
import {
  addPoint,
  addPointAtPointer,
  canApply,
  drawsLive,
  frame,
  needsFrames,
  openEditor,
  plotSpan,
  pointerDown,
  pointerMove,
  pointerUp,
  removePointAt,
  resetWorkingCurve,
  takeRigCurve,
  typeTemp,
  typeTime,
  type EditorState,
} from "./editorState";
import { PLOT_LEFT, PLOT_RIGHT, xOfTime, yOfTemp, type ViewPoint } from "./plotGeometry";

const pts = (...pairs: [number, number][]) =>
  pairs.map(([tempF, timeSecs]) => ({ tempF, timeSecs }));
const FRAME_MS = 1000 / 60;

function withCurve(curve: Curve): EditorState {
  return openEditor(curve, null);
}

function node(state: EditorState, index: number): ViewPoint {
  const p = state.curve[index];
  return { x: xOfTime(p.timeSecs, plotSpan(state)), y: yOfTemp(p.tempF) };
}

// Picks a node up with the pointer slightly off its centre, moves the pointer by (dx, dy).
function drag(state: EditorState, index: number, dx: number, dy: number, locked = false) {
  const at = node(state, index);
  const grip = { x: at.x + 3, y: at.y - 2 };
  const held = pointerDown(state, grip, locked, 0);
  return pointerMove(held, { x: grip.x + dx, y: grip.y + dy }, 0);
}

// Holds the last node of `state` at the right edge for `secs`, frames every `frameMs`.
function holdAtRightEdge(state: EditorState, secs: number, frameMs = FRAME_MS): EditorState {
  const at = node(state, state.curve.length - 1);
  let s = pointerDown(state, at, false, 0);
  s = pointerMove(s, { x: PLOT_RIGHT, y: at.y }, 0);
  for (let t = frameMs; t <= secs * 1000 + 1e-6; t += frameMs) s = frame(s, t);
  return s;
}

describe("working curve source", () => {
  const stored = [
    { tempF: 500, timeSecs: 0 },
    { tempF: 520, timeSecs: 20 },
  ];
  it.each([
    ["the rig's curve first", pts([410, 3], [430, 12]), stored, pts([410, 0], [430, 12])],
    ["the stored curve without a rig curve", [], stored, pts([500, 0], [520, 20])],
    ["the default curve without either", [], null, DEFAULT_CURVE],
    ["the default curve for an empty stored list", [], [], DEFAULT_CURVE],
    ["the default curve for an unreadable stored value", [], { tempF: 1 }, DEFAULT_CURVE],
  ])("opens with %s", (_, rig, storedValue, expected) => {
    const s = openEditor(rig, storedValue);
    expect(s.curve).toEqual(expected);
    expect(s.selected).toBe(0);
    expect(s.dirty).toBe(false);
  });

  it("takes a rig curve while nothing is edited, resetting selection and span", () => {
    let s = holdAtRightEdge(withCurve(DEFAULT_CURVE), 1);
    s = pointerUp(pointerMove(s, node(s, 1), 1000), 1000);
    s = { ...s, dirty: false, selected: 1 };
    const taken = takeRigCurve(s, pts([420, 0], [480, 30]));
    expect(taken.curve).toEqual(pts([420, 0], [480, 30]));
    expect(taken.selected).toBe(0);
    expect(plotSpan(taken)).toBe(30);
  });

  it.each([
    ["after an edit", typeTemp(withCurve(DEFAULT_CURVE), 1, 420, false), pts([420, 0], [480, 30])],
    ["an empty rig curve", withCurve(pts([400, 0], [420, 20])), []],
    [
      "during a drag",
      pointerDown(withCurve(DEFAULT_CURVE), { x: PLOT_LEFT, y: yOfTemp(400) }, false, 0),
      pts([420, 0], [480, 30]),
    ],
  ])("keeps the working curve %s", (_, s, rig) => {
    expect(takeRigCurve(s, rig)).toBe(s);
  });

  it.each([
    ["the rig's curve", pts([420, 0], [480, 30]), pts([420, 0], [480, 30])],
    ["the default curve when the rig has none", [], DEFAULT_CURVE],
  ])("resets to %s on a new connection or profile, clearing the dirty flag", (_, rig, expected) => {
    const edited = typeTemp(withCurve(DEFAULT_CURVE), 1, 420, false);
    expect(edited.dirty).toBe(true);
    const reset = resetWorkingCurve(rig);
    expect(reset).toMatchObject({ curve: expected, dirty: false, selected: 0, chosenSpan: null });
  });

  it("stays dirty after an edit until a reset", () => {
    const edited = addPoint(withCurve(DEFAULT_CURVE), false);
    expect(takeRigCurve(edited, pts([420, 0], [480, 30])).dirty).toBe(true);
  });
});

describe("dragging an unlocked point", () => {
  it("stops the default curve's second point at 550 °F when dragged to the top", () => {
    const s = drag(withCurve(DEFAULT_CURVE), 1, 0, -200);
    expect(s.curve).toEqual(pts([400, 0], [550, 15]));
    expect(s.selected).toBe(1);
    expect(s.dirty).toBe(true);
  });

  it("keeps the grip offset: the node does not jump to the pointer", () => {
    const s = drag(withCurve(pts([400, 0], [450, 15], [450, 30])), 1, 0, 0);
    expect(s.curve[1]).toEqual({ tempF: 450, timeSecs: 15 });
  });

  it.each([
    ["moves in time and temperature", 1, 60, 10.8, { tempF: 420, timeSecs: 21 }],
    ["stops 1 s after the previous point", 1, -400, 0, { tempF: 410, timeSecs: 1 }],
    ["keeps the first point at 0 s", 0, 100, 0, { tempF: 400, timeSecs: 0 }],
  ])("%s", (_, index, dx, dy, expected) => {
    const s = drag(withCurve(pts([400, 0], [450, 15], [450, 30])), index, dx, dy);
    expect(s.curve[index]).toEqual(expected);
  });

  it("does nothing away from every node", () => {
    const s = withCurve(DEFAULT_CURVE);
    expect(pointerDown(s, { x: 160, y: 20 }, false, 0)).toBe(s);
  });
});

describe("holding the last point at the right edge", () => {
  // Default curve: the span starts at 15 s.
  it.each([
    [0.3, 15.3],
    [0.6, 15.6],
    [1.6, 20.1],
    [2.6, 31.6],
    [3.6, 46.6],
    [5.6, 76.6],
    [7, 90],
  ])("after %f s the span is %f s", (secs, span) => {
    expect(plotSpan(holdAtRightEdge(withCurve(DEFAULT_CURVE), secs))).toBeCloseTo(span, 6);
  });

  it("grows the same at 30 frames a second", () => {
    const s = holdAtRightEdge(withCurve(DEFAULT_CURVE), 2.6, 1000 / 30);
    expect(plotSpan(s)).toBeCloseTo(31.6, 6);
  });

  it("counts long frame gaps as 0.1 s", () => {
    expect(plotSpan(holdAtRightEdge(withCurve(DEFAULT_CURVE), 1, 250))).toBeCloseTo(15.4, 6);
  });

  it("walks the point later while held", () => {
    const s = holdAtRightEdge(withCurve(DEFAULT_CURVE), 2.6);
    expect(s.curve[1].timeSecs).toBe(32);
    expect(needsFrames(s)).toBe(true);
  });

  it("starts slowly again after leaving the edge", () => {
    let s = holdAtRightEdge(withCurve(DEFAULT_CURVE), 1.6);
    s = pointerMove(s, { x: 200, y: 84 }, 1600);
    s = frame(s, 1700);
    s = pointerMove(s, { x: PLOT_RIGHT, y: 84 }, 1700);
    for (let t = 1800; t <= 2300; t += 100) s = frame(s, t);
    expect(plotSpan(s)).toBeCloseTo(20.1 + 0.6, 6);
  });

  it("does not grow for a point that is not the last", () => {
    let s = withCurve(pts([400, 0], [450, 15], [450, 30]));
    s = pointerDown(s, node(s, 1), false, 0);
    s = pointerMove(s, { x: PLOT_RIGHT, y: node(s, 1).y }, 0);
    expect(needsFrames(s)).toBe(false);
    expect(plotSpan(frame(s, 100))).toBe(30);
  });
});

describe("releasing", () => {
  function releasedAtTwenty() {
    let s = holdAtRightEdge(withCurve(DEFAULT_CURVE), 2.6);
    s = pointerMove(s, { x: xOfTime(20, plotSpan(s)), y: 84 }, 2600);
    return pointerUp(s, 2600);
  }

  it("settles the span on the last point's time with an ease-out over 250 ms", () => {
    let s = releasedAtTwenty();
    expect(s.curve[1].timeSecs).toBe(20);
    expect(plotSpan(s)).toBeCloseTo(31.6, 6);
    s = frame(s, 2725);
    expect(plotSpan(s)).toBeCloseTo(31.6 + (20 - 31.6) * 0.75, 6);
    s = frame(s, 2850);
    expect(plotSpan(s)).toBe(20);
    expect(needsFrames(s)).toBe(false);
  });

  it("stops settling when a new drag begins", () => {
    let s = frame(releasedAtTwenty(), 2725);
    const span = plotSpan(s);
    s = pointerDown(s, node(s, 0), false, 2725);
    s = pointerUp(frame(s, 2900), 2900);
    expect(plotSpan(s)).toBeCloseTo(span, 6);
  });

  it("settles at least at 10 s", () => {
    let s = drag(withCurve(DEFAULT_CURVE), 1, -200, 0);
    expect(s.curve[1].timeSecs).toBe(5);
    s = frame(pointerUp(s, 0), 250);
    expect(plotSpan(s)).toBe(10);
  });

  it("makes a change below 0.5 s at once", () => {
    const s = pointerUp(holdAtRightEdge(withCurve(DEFAULT_CURVE), 2.6), 2600);
    expect(s.easing).toBeNull();
    expect(plotSpan(s)).toBe(32);
  });

  it("keeps the span after dragging another point", () => {
    const s = pointerUp(drag(withCurve(pts([400, 0], [450, 15], [450, 30])), 1, 30, 0), 0);
    expect(s.chosenSpan).toBeNull();
    expect(plotSpan(s)).toBe(30);
  });
});

describe("dragging a locked curve", () => {
  it("raises every point with the first one", () => {
    const s = drag(withCurve(DEFAULT_CURVE), 0, 0, -30 * (144 / 400), true);
    expect(s.curve).toEqual(pts([430, 0], [480, 15]));
  });

  it("never puts a point above 650 °F", () => {
    const s = drag(withCurve(pts([400, 0], [630, 30])), 0, 0, -200, true);
    expect(s.curve).toEqual(pts([420, 0], [650, 30]));
  });

  it("leaves the last point alone until the pointer moved 4 units", () => {
    const s = drag(withCurve(DEFAULT_CURVE), 1, -2, -3, true);
    expect(s.curve).toEqual(DEFAULT_CURVE);
    expect(s.drag?.mode).toBe("none");
  });

  it.each([
    ["a mostly vertical move shifts", 3, -36, "shift", pts([500, 0], [550, 15])],
    ["a mostly horizontal move stretches", -100, 5, "stretch", pts([400, 0], [450, 10])],
  ])("%s for the rest of the drag", (_, dx, dy, mode, expected) => {
    const s = drag(withCurve(DEFAULT_CURVE), 1, dx, dy, true);
    expect(s.drag?.mode).toBe(mode);
    expect(s.curve).toEqual(expected);
  });

  it("stretches a 15 s curve to 30 s by holding at the edge, doubling every time", () => {
    const curve = pts([400, 0], [420, 5], [440, 10], [450, 15]);
    let s = pointerDown(withCurve(curve), node(withCurve(curve), 3), true, 0);
    // The node sits on the right edge: moving right past it picks the stretch.
    s = pointerMove(s, { x: PLOT_RIGHT + 8, y: yOfTemp(450) }, 0);
    expect(s.drag?.mode).toBe("stretch");
    for (let t = 100; t <= 2600; t += 100) s = frame(s, t);
    s = pointerMove(s, { x: xOfTime(30, plotSpan(s)), y: yOfTemp(450) }, 2600);
    expect(s.curve).toEqual(pts([400, 0], [420, 10], [440, 20], [450, 30]));
  });
});

describe("typed values on a locked curve", () => {
  const curve = pts([400, 0], [420, 5], [440, 10], [450, 15]);
  it.each([
    [
      "a temperature shifts the curve, within 650 °F",
      (s: EditorState) => typeTemp(s, 0, 700, true),
      pts([600, 0], [620, 5], [640, 10], [650, 15]),
    ],
    [
      "the last point's time stretches",
      (s: EditorState) => typeTime(s, 3, 30, true),
      pts([400, 0], [420, 10], [440, 20], [450, 30]),
    ],
    ["another point's time is ignored", (s: EditorState) => typeTime(s, 2, 12, true), curve],
  ])("%s", (_, edit, expected) => {
    expect(edit(withCurve(curve)).curve).toEqual(expected);
  });
});

describe("adding and removing", () => {
  it('"+ Add point" on the default curve adds 450 °F at 53 s and selects it', () => {
    const s = addPoint(withCurve(DEFAULT_CURVE), false);
    expect(s.curve).toEqual(pts([400, 0], [450, 15], [450, 53]));
    expect(s.selected).toBe(2);
  });

  it.each([
    [
      "at the far left adds a point at 1 s",
      DEFAULT_CURVE,
      { x: PLOT_LEFT, y: yOfTemp(600) },
      false,
      pts([400, 0], [600, 1], [450, 15]),
    ],
    [
      "on a node adds nothing",
      DEFAULT_CURVE,
      { x: PLOT_RIGHT - 5, y: yOfTemp(450) + 5 },
      false,
      DEFAULT_CURVE,
    ],
    [
      "in a six-point curve adds nothing",
      pts([400, 0], [410, 10], [420, 20], [430, 30], [440, 40], [450, 50]),
      { x: 300, y: 20 },
      false,
      null,
    ],
    ["on a locked curve adds nothing", DEFAULT_CURVE, { x: 160, y: 20 }, true, DEFAULT_CURVE],
  ])("a double-click %s", (_, curve, at, locked, expected) => {
    const s = withCurve(curve);
    expect(addPointAtPointer(s, at, locked).curve).toEqual(expected ?? curve);
  });

  it("selects the double-clicked point", () => {
    expect(addPointAtPointer(withCurve(DEFAULT_CURVE), { x: 160, y: 20 }, false).selected).toBe(1);
  });

  it.each([
    [false, 2],
    [true, 3],
  ])("removing a point with the lock %s leaves %i points", (locked, left) => {
    const s = addPoint(withCurve(DEFAULT_CURVE), false);
    expect(removePointAt(s, 1, locked).curve).toHaveLength(left);
  });

  it("adds nothing with the lock on", () => {
    const s = withCurve(DEFAULT_CURVE);
    expect(addPoint(s, true)).toBe(s);
  });
});

describe("applying", () => {
  it.each([
    ["the default curve", DEFAULT_CURVE, false, true],
    ["a rig curve that breaks a rate", pts([400, 0], [600, 10]), false, false],
    ["a disabled editor", DEFAULT_CURVE, true, false],
  ])("%s", (_, curve, disabled, expected) => {
    expect(canApply(withCurve(curve), disabled)).toBe(expected);
  });

  it("can apply once the breaking point is dragged back within the rates", () => {
    const broken = withCurve(pts([400, 0], [600, 10]));
    const fixed = pointerMove(pointerDown(broken, node(broken, 1), false, 0), node(broken, 1), 0);
    expect(fixed.curve).toEqual(pts([400, 0], [500, 10]));
    expect(canApply(fixed, false)).toBe(true);
  });
});

describe("which changes are drawn without a render", () => {
  const three = withCurve(pts([400, 0], [450, 15], [450, 30]));
  const held = pointerDown(three, node(three, 1), false, 0);
  const released = pointerUp(held, 0);
  const broken = withCurve(pts([400, 0], [600, 10]));
  const heldBroken = pointerDown(broken, node(broken, 1), false, 0);
  const mended = pointerMove(heldBroken, { x: node(broken, 1).x, y: yOfTemp(450) }, 0);
  const grown = holdAtRightEdge(withCurve(DEFAULT_CURVE), 2.6);
  const settling = pointerUp(
    pointerMove(grown, { x: xOfTime(20, plotSpan(grown)), y: 84 }, 2600),
    2600,
  );
  it.each([
    ["a move of the dragged point", held, drag(three, 1, 0, -10), true],
    ["a frame of the settling span", settling, frame(settling, 2700), true],
    ["a move that mends a broken rate", heldBroken, mended, false],
    ["a release", held, released, false],
    ["the end of the settling", settling, frame(settling, 2900), false],
    ["a point added", three, addPoint(three, false), false],
  ])("%s", (_, before, after, live) => {
    expect(after).not.toBe(before);
    expect(drawsLive(before, after)).toBe(live);
  });
});
