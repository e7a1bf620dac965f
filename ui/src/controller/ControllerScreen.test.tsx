// @vitest-environment jsdom
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { RigState } from "../contract/contract";
import type { ControllerState } from "../contract/controller";
import { getPageState, updatePageState } from "../host/store";
import { ControllerScreen } from "./ControllerScreen";

// Every part of the screen counts its renders; the readout's frame still draws for real.
const { renders, counted } = vi.hoisted(() => {
  const renders: Record<string, number> = {};
  const counted = (name: string) => () => {
    renders[name] = (renders[name] ?? 0) + 1;
    return null;
  };
  return { renders, counted };
});
vi.mock("../host/bridge", () => ({ invoke: vi.fn(() => new Promise(() => {})), listen: vi.fn() }));
vi.mock("../extras/FireButtonFlight", () => ({ FireButtonFlight: counted("flight") }));
vi.mock("./ProfileRow", () => ({ ProfileRow: counted("profiles") }));
vi.mock("./TargetControl", () => ({ TargetControl: counted("target") }));
vi.mock("./HeatModeButtons", () => ({ HeatModeButtons: counted("modes") }));
vi.mock("./HoldTimeSlot", () => ({ HoldTimeSlot: counted("hold") }));
vi.mock("./FireControl", () => ({ FireControl: counted("fire"), CountdownLine: counted("line") }));
vi.mock("./TemperatureReadout", async (real) => {
  const m = await real<typeof import("./TemperatureReadout")>();
  return {
    ...m,
    TemperatureReadout: (p: Parameters<typeof m.TemperatureReadout>[0]) => {
      renders.readout = (renders.readout ?? 0) + 1;
      return m.TemperatureReadout(p);
    },
  };
});

const RIG = {
  connected: true,
  temperature: 400,
  targetTemp: 420,
  heating: true,
  countdown: 30,
  profile: 2,
  heatMode: 0,
  battery: 80,
} as RigState;
const CONTROLLER = {
  displayUnit: "F",
  holdSeconds: 30,
  view: { modeShown: 0, quickAdjust: true, canAddTime: true },
} as unknown as ControllerState;

afterEach(cleanup);

describe("ControllerScreen", () => {
  it("re-renders only the reading when a status report brings a new temperature", () => {
    updatePageState({ rig: RIG, controller: CONTROLLER });
    render(<ControllerScreen />);
    const readout = screen.getByLabelText("Current temperature");
    expect(readout.textContent).toBe("400°F");
    const before = { ...renders };

    // A status report repeats the other fields unchanged.
    act(() => updatePageState({ rig: { ...getPageState().rig!, temperature: 401, battery: 80 } }));
    expect(readout.textContent).toBe("401°F");
    expect(renders).toEqual(before);

    act(() => updatePageState({ controller: { ...CONTROLLER, displayUnit: "C" } }));
    expect(readout.textContent).toBe("205°C");
    expect(renders.readout).toBe(before.readout + 1);
  });
});
