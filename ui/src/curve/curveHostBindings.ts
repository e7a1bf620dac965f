// The CurveEditor's callbacks bound to the host's curve commands. The shell passes its
// invoke and a setter for the lock map it
// hands back to the editor. Host failures are ignored: the editor keeps working without its
// keeps, and the rig's readouts show whether an applied curve arrived.
import type { CommandName } from "../contract/contract";
import type { CurveKeeps } from "../contract/curveContract";
import type { CurvePoint } from "./curveRules";
import type { LockMap } from "./lockMap";

export type CurveCommandName = Extract<CommandName, `curve_${string}`>;
export type CurveInvoke = (
  name: CurveCommandName,
  args?: Record<string, unknown>,
) => Promise<unknown>;

export interface CurveHostCallbacks {
  onApply(points: CurvePoint[]): void;
  onWorkingCurveChange(points: CurvePoint[]): void;
  onLockChange(profile: number, locked: boolean): void;
  onOpen(): void;
}

const NO_KEEPS: CurveKeeps = { workingCurve: null, locks: {} };

// What to hand the editor before it is created: the kept working curve and the lock map.
export async function loadCurveKeeps(invoke: CurveInvoke): Promise<CurveKeeps> {
  try {
    const keeps = (await invoke("curve_get")) as Partial<CurveKeeps> | null;
    return { workingCurve: keeps?.workingCurve ?? null, locks: keeps?.locks ?? {} };
  } catch {
    return NO_KEEPS;
  }
}

export function curveHostCallbacks(
  invoke: CurveInvoke,
  setLocks: (locks: LockMap) => void,
): CurveHostCallbacks {
  const quietly = (p: Promise<unknown>) => void p.catch(() => undefined);
  return {
    onApply: (points) => quietly(invoke("curve_apply", { points })),
    onWorkingCurveChange: (points) => quietly(invoke("curve_save_working", { points })),
    onLockChange: (profile, locked) =>
      quietly(invoke("curve_set_lock", { profile, locked }).then((m) => setLocks(m as LockMap))),
    onOpen: () => quietly(invoke("curve_opened")),
  };
}
