// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { StatsTiles } from "./StatsTiles";
import { formatHms, statTiles } from "./stats";

afterEach(cleanup);

const STATS = {
  favoriteTempF: 480,
  totalHeatingCycles: 12345,
  mostCyclesInADay: 9,
  totalChargeCycles: 40,
  favoriteHeatingProfile: 209,
  favoriteHoldTime: 45,
  totalTimeSeconds: 11045,
};

describe("stats tiles", () => {
  it("show seven values over their labels", () => {
    expect(statTiles(STATS, "en-US")).toEqual([
      { value: "480°F", label: "Favorite temp" },
      { value: "12,345", label: "Total cycles" },
      { value: "9", label: "Most in a day" },
      { value: "40", label: "Charge cycles" },
      { value: "Valley", label: "Favorite profile" },
      { value: "45s", label: "Favorite hold" },
      { value: "3h 4m 5s", label: "Total time" },
    ]);
    expect(statTiles({ ...STATS, favoriteHeatingProfile: 99 })[4].value).toBe("99");
    expect(formatHms(0)).toBe("0h 0m 0s");
  });

  it("read the note without stats", () => {
    render(<StatsTiles stats={null} />);
    expect(screen.getByText("No stats yet. Complete a heating session to see them.")).toBeTruthy();
  });

  it("draw a list of tiles", () => {
    render(<StatsTiles stats={STATS} />);
    expect(screen.getAllByRole("listitem")).toHaveLength(7);
  });
});
