// Seasonal decoration flags, computed once when the page starts from the local date. A
// query member `season` ("halloween", "christmas" or "none") overrides the date, so tests
// and screenshots can show a season on any day.

export interface SeasonFlags {
  halloween: boolean;
  christmas: boolean;
}

export type SeasonName = "halloween" | "christmas" | "none";

export const NO_SEASON: SeasonFlags = { halloween: false, christmas: false };

// Halloween: 1 October to 1 November; Christmas: 1 to 26 December (local date, inclusive).
export function seasonFromDate(date: Date): SeasonFlags {
  const month = date.getMonth() + 1;
  const day = date.getDate();
  return {
    halloween: month === 10 || (month === 11 && day === 1),
    christmas: month === 12 && day <= 26,
  };
}

function flagsOf(name: SeasonName): SeasonFlags {
  return { halloween: name === "halloween", christmas: name === "christmas" };
}

// The season forced by the address's query (`?season=christmas`), or null when none is.
export function forcedSeason(search: string): SeasonName | null {
  const value = new URLSearchParams(search).get("season");
  return value === "halloween" || value === "christmas" || value === "none" ? value : null;
}

export function startSeason(now: Date, search: string): SeasonFlags {
  const forced = forcedSeason(search);
  return forced ? flagsOf(forced) : seasonFromDate(now);
}

// The document style classes the season sets: "hw" at Halloween, "xm" at Christmas.
export function applySeasonClasses(flags: SeasonFlags, root: Element): void {
  root.classList.toggle("hw", flags.halloween);
  root.classList.toggle("xm", flags.christmas);
}
