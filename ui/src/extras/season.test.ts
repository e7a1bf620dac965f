import { describe, expect, it } from "vitest";
import { forcedSeason, seasonFromDate, startSeason } from "./season";

describe("seasonFromDate", () => {
  it.each([
    ["2026-09-30", false, false],
    ["2026-10-01", true, false],
    ["2026-10-31", true, false],
    ["2026-11-01", true, false],
    ["2026-11-02", false, false],
    ["2026-11-30", false, false],
    ["2026-12-01", false, true],
    ["2026-12-26", false, true],
    ["2026-12-27", false, false],
    ["2027-01-01", false, false],
  ])("%s: halloween %s, christmas %s", (day, halloween, christmas) => {
    // Local midnight and the last local minute of the day both count as that day.
    for (const time of ["T00:00:00", "T23:59:00"]) {
      expect(seasonFromDate(new Date(day + time))).toEqual({ halloween, christmas });
    }
  });
});

describe("forcing a season", () => {
  it("reads the season member of the query", () => {
    expect(forcedSeason("?season=halloween")).toBe("halloween");
    expect(forcedSeason("?x=1&season=christmas")).toBe("christmas");
    expect(forcedSeason("?season=none")).toBe("none");
    expect(forcedSeason("?season=easter")).toBeNull();
    expect(forcedSeason("")).toBeNull();
  });

  it("overrides the date, and the date decides without it", () => {
    const christmasDay = new Date("2026-12-15T12:00:00");
    expect(startSeason(christmasDay, "")).toEqual({ halloween: false, christmas: true });
    expect(startSeason(christmasDay, "?season=halloween")).toEqual({
      halloween: true,
      christmas: false,
    });
    expect(startSeason(christmasDay, "?season=none")).toEqual({
      halloween: false,
      christmas: false,
    });
  });
});
