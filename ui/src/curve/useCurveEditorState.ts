// Holds the editor's state for a component: a ref that event handlers read synchronously
// (pointer events can arrive faster than React renders), display frames while the state
// asks for them, and the working-curve rules for new rig curves, connections and profiles.
import { useCallback, useEffect, useRef, useState } from "react";
import type { Curve } from "./curveRules";
import {
  frame,
  needsFrames,
  openEditor,
  resetWorkingCurve,
  takeRigCurve,
  type EditorState,
} from "./editorState";

export type Update = (change: (s: EditorState) => EditorState) => EditorState;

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
): [EditorState, Update] {
  const [state, setState] = useState(() => openEditor(rigCurve, storedCurve));
  const ref = useRef(state);
  const update = useCallback<Update>((change) => {
    const next = change(ref.current);
    if (next !== ref.current) {
      ref.current = next;
      setState(next);
    }
    return next;
  }, []);

  useOnChange(contextKey, () => update(() => resetWorkingCurve(rigCurve)));
  useOnChange(curveKey(rigCurve), () => update((s) => takeRigCurve(s, rigCurve)));

  const running = needsFrames(state);
  useEffect(() => {
    if (!running) return;
    let id = requestAnimationFrame(function tick(now) {
      update((s) => frame(s, now));
      id = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(id);
  }, [running, update]);

  return [state, update];
}
