// The per-profile shape locks as the host keeps them: profile number (decimal text) → true,
// unlocked profiles absent.

export type LockMap = Readonly<Record<string, boolean>>;

export function isProfileLocked(locks: LockMap, profile: number): boolean {
  return locks[String(profile)] === true;
}
