// What the curve editor's host commands (declared in curve.json) answer.
import type { CurvePoint } from "../curve/curveRules";
import type { LockMap } from "../curve/lockMap";

export interface CurveKeeps {
  workingCurve: CurvePoint[] | null;
  locks: LockMap;
}
