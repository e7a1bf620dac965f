// What the curve editor's host commands (declared in curve.json) answer.
// A point of a heat curve: whole °F and seconds from the start.
export interface CurvePoint {
  tempF: number;
  timeSecs: number;
}

// The per-profile shape locks as the host keeps them: profile number (decimal text) → true,
// unlocked profiles absent.
export type LockMap = Readonly<Record<string, boolean>>;

export interface CurveKeeps {
  workingCurve: CurvePoint[] | null;
  locks: LockMap;
}
