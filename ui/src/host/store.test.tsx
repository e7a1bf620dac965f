// @vitest-environment jsdom
import { act, render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { RigState } from "../contract/contract";
import { getPageState, shallowEqual, updatePageState, usePage } from "./store";

const RIG = { connected: true, battery: 80, temperature: 400 } as RigState;

describe("page store", () => {
  it("re-renders only the component whose slice a patch changed", () => {
    const renders = { battery: 0, temperature: 0, pair: 0 };
    function Battery() {
      renders.battery++;
      return <span>{usePage((s) => s.rig?.battery)}</span>;
    }
    function Temperature() {
      renders.temperature++;
      return <span>{usePage((s) => s.rig?.temperature)}</span>;
    }
    function Pair() {
      renders.pair++;
      const p = usePage((s) => ({ c: s.rig?.connected, t: s.rig?.temperature }), shallowEqual);
      return <span>{String(p.c)}</span>;
    }
    updatePageState({ rig: RIG });
    render(
      <>
        <Battery />
        <Temperature />
        <Pair />
      </>,
    );
    const before = { ...renders };
    act(() => updatePageState({ rig: { ...getPageState().rig!, battery: 79 } }));
    expect(renders).toEqual({ ...before, battery: before.battery + 1 });
    act(() => updatePageState({ notice: { text: "Local set 400°F" } }));
    expect(renders).toEqual({ ...before, battery: before.battery + 1 });
  });
});
