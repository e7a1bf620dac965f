// Holds the editor's state for a component: a ref that event handlers read synchronously
// (pointer events can arrive faster than React renders), display frames while the state
// asks for them, and the working-curve rules for new rig curves, connections and profiles.
//
// Two ways to change it: `update` commits the new state to React (a full render); `live`,
// used for pointer moves and frames during a drag or a settling, only hands the new state to
// the subscribed drawers (node positions, line, readouts written straight onto their elements)
// and falls back to a render when the change needs more (see `drawsLive`). The component
// always renders the latest state, so a render in the middle of a drag shows it too.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Curve } from "./curveRules";
import {
  drawsLive,
  frame,
  needsFrames,
  openEditor,
  resetWorkingCurve,
  takeRigCurve,
  type EditorState,
} from "./editorState";

export type Update = (change: (s: EditorState) => EditorState) => EditorState;
export type Drawer = (s: EditorState) => void;
export type Subscribe = (draw: Drawer) => () => void;

export interface CurveEditorStore {
  state: EditorState;
  update: Update;
  live: Update;
  subscribe: Subscribe;
}

function curveKey(curve: Curve): string {
  return JSON.stringify(curve);
}

// Calls `effect` when `key` changes, not on the first render.
function useOnChange(key: string, effect: () => void) {
  const previous = useRef(key);
  useEffect(() => {
    if (previous.current === key) return;
    previous.current = key;
    effect();
  }, [key]);
}

export function useCurveEditorState(
  rigCurve: Curve,
  storedCurve: unknown,
  contextKey: string,
): CurveEditorStore {
  const [, setState] = useState<EditorState | null>(null);
  const ref = useRef<EditorState | null>(null);
  ref.current ??= openEditor(rigCurve, storedCurve);
  const drawers = useRef(new Set<Drawer>());
  const frameId = useRef<number | null>(null);
  const requestFrames = useRef(() => {});

  const apply = useCallback((change: (s: EditorState) => EditorState, live: boolean) => {
    const before = ref.current!;
    const next = change(before);
    if (next === before) return next;
    ref.current = next;
    if (live && drawsLive(before, next)) drawers.current.forEach((draw) => draw(next));
    else setState(next);
    requestFrames.current();
    return next;
  }, []);
  const update = useCallback<Update>((change) => apply(change, false), [apply]);
  const live = useCallback<Update>((change) => apply(change, true), [apply]);
  const subscribe = useCallback<Subscribe>((draw) => {
    drawers.current.add(draw);
    return () => void drawers.current.delete(draw);
  }, []);

  // One display frame at a time while the state needs them (held at the edge, settling).
  requestFrames.current = () => {
    if (frameId.current !== null || !needsFrames(ref.current!)) return;
    frameId.current = requestAnimationFrame((now) => {
      frameId.current = null;
      live((s) => frame(s, now));
    });
  };
  useEffect(
    () => () => {
      if (frameId.current !== null) cancelAnimationFrame(frameId.current);
      frameId.current = null;
    },
    [],
  );

  useOnChange(contextKey, () => update(() => resetWorkingCurve(rigCurve)));
  useOnChange(curveKey(rigCurve), () => update((s) => takeRigCurve(s, rigCurve)));

  return { state: ref.current, update, live, subscribe };
}
