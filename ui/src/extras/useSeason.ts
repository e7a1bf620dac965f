import { applySeasonClasses, startSeason, type SeasonFlags } from "./season";

let atStart: SeasonFlags | null = null;

// The seasonal flags of this run: computed on the first call from today's local date (or
// the address's `season` member) and then kept; sets the document's "hw"/"xm" classes.
export function seasonOfThisRun(): SeasonFlags {
  if (!atStart) {
    atStart = startSeason(new Date(), window.location.search);
    applySeasonClasses(atStart, document.documentElement);
  }
  return atStart;
}
