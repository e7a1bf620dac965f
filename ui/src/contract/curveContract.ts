// The curve editor's host commands with their argument members and results, as curve.json
// declares them; the shell's command list takes these in.
import type { CurvePoint } from "../curve/curveRules";
import type { LockMap } from "../curve/lockMap";

export const CURVE_COMMANDS = {
  curve_get: {},
  curve_save_working: { points: "list" },
  curve_set_lock: { profile: "integer", locked: "boolean" },
  curve_opened: {},
  curve_apply: { points: "list" },
} as const;

export interface CurveKeeps {
  workingCurve: CurvePoint[] | null;
  locks: LockMap;
}
