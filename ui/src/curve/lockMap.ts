import type { LockMap } from "../contract/curveContract";

export type { LockMap };

export function isProfileLocked(locks: LockMap, profile: number): boolean {
  return locks[String(profile)] === true;
}
