import { describe, expect, it, vi } from "vitest";
import { curveHostCallbacks, loadCurveKeeps, type CurveInvoke } from "./curveHostBindings";

const curve = [
  { tempF: 400, timeSecs: 0 },
  { tempF: 450, timeSecs: 15 },
];

describe("curve host bindings", () => {
  it("call the curve commands with their argument members", async () => {
    const invoke = vi.fn<CurveInvoke>(async (name) =>
      name === "curve_set_lock" ? { "2": true } : null,
    );
    const setLocks = vi.fn();
    const cb = curveHostCallbacks(invoke, setLocks);
    cb.onApply(curve);
    cb.onWorkingCurveChange(curve);
    cb.onLockChange(2, true);
    cb.onOpen();
    await vi.waitFor(() => expect(setLocks).toHaveBeenCalledWith({ "2": true }));
    expect(invoke.mock.calls).toEqual([
      ["curve_apply", { points: curve }],
      ["curve_save_working", { points: curve }],
      ["curve_set_lock", { profile: 2, locked: true }],
      ["curve_opened"],
    ]);
  });

  it("ignore host failures", async () => {
    const invoke = vi.fn<CurveInvoke>(() => Promise.reject(new Error("Not connected")));
    const setLocks = vi.fn();
    curveHostCallbacks(invoke, setLocks).onLockChange(1, true);
    await expect(loadCurveKeeps(invoke)).resolves.toEqual({ workingCurve: null, locks: {} });
    expect(setLocks).not.toHaveBeenCalled();
  });

  it("load the kept working curve and locks", async () => {
    const invoke = vi.fn<CurveInvoke>(async () => ({ workingCurve: curve, locks: { "3": true } }));
    await expect(loadCurveKeeps(invoke)).resolves.toEqual({
      workingCurve: curve,
      locks: { "3": true },
    });
  });
});
