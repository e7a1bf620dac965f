// @vitest-environment jsdom
import { cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { StatsSheet } from "./StatsSheet";

afterEach(cleanup);

describe("StatsSheet", () => {
  it("says there are no stats yet without them", () => {
    render(<StatsSheet stats={null} />);
    expect(screen.getByText("No stats yet. Complete a heating session to see them.")).toBeTruthy();
  });

  it("shows seven tiles, each a value over its label", () => {
    render(
      <StatsSheet
        stats={{
          favoriteTempF: 480,
          totalHeatingCycles: 1234,
          mostCyclesInADay: 9,
          totalChargeCycles: 41,
          favoriteHeatingProfile: 209,
          favoriteHoldTime: 30,
          totalTimeSeconds: 11045,
        }}
      />,
    );
    const tiles = screen
      .getAllByRole("term")
      .map((label) => [label.nextSibling?.textContent, label.textContent]);
    expect(tiles).toEqual([
      ["480°F", "Favorite temp"],
      [(1234).toLocaleString(), "Total cycles"],
      ["9", "Most in a day"],
      ["41", "Charge cycles"],
      ["Valley", "Favorite profile"],
      ["30s", "Favorite hold"],
      ["3h 4m 5s", "Total time"],
    ]);
  });
});
