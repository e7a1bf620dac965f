// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardEntry, LeaderboardState } from "../contract/leaderboard";
import type { LeaderboardHost } from "./leaderboardHost";
import { LeaderboardTab } from "./LeaderboardTab";

afterEach(cleanup);

const ME: BoardEntry = {
  userId: "u1",
  name: "Quiet Otter",
  rank: 1,
  isMe: true,
  cycles: 40,
  seconds: 3599,
  durationText: "59m",
  rigSummary: "2× Switch 2",
  freshness: "aging",
  freshnessLabel: "Last synced 1 to 4 weeks ago",
  expanded: false,
  devices: [
    { type: "switch2", label: "Switch 2", cycles: 30, seconds: 3000, durationText: "50m" },
    { type: "switch2", label: "Switch 2", cycles: 10, seconds: 599, durationText: "9m" },
  ],
};
const FRIEND: BoardEntry = {
  ...ME,
  userId: "u2",
  name: "Loud Heron",
  rank: 2,
  isMe: false,
  rigSummary: null,
  freshness: null,
  freshnessLabel: null,
  devices: [],
};
const BOARD: LeaderboardState = {
  scope: "global",
  window: "lifetime",
  loading: false,
  error: null,
  entries: [ME, FRIEND],
};

function setup(first: LeaderboardState) {
  let handler: ((s: LeaderboardState) => void) | null = null;
  const host: LeaderboardHost = {
    getState: () => Promise.resolve(first),
    onState: (h) => {
      handler = h;
      return () => (handler = null);
    },
    load: vi.fn(),
    select: vi.fn(),
    toggle: vi.fn(),
    reset: vi.fn(),
  };
  const view = render(<LeaderboardTab host={host} />);
  const push = (s: Partial<LeaderboardState>) => act(() => handler?.({ ...first, ...s }));
  return { host, push, view };
}

const rows = () => within(screen.getByRole("list")).getAllByRole("listitem");

describe("LeaderboardTab", () => {
  it("loads when shown, and puts the choices back when it goes", () => {
    const { host, view } = setup(BOARD);
    expect(host.load).toHaveBeenCalledTimes(1);
    view.unmount();
    expect(host.reset).toHaveBeenCalledTimes(1);
  });

  it("chooses scope and time range; the chosen tab again loads once more", async () => {
    const { host, push } = setup(BOARD);
    push({});
    const scope = screen.getByRole("tablist", { name: "Leaderboard scope" });
    const range = screen.getByRole("tablist", { name: "Time range" });
    expect(
      within(range)
        .getAllByRole("tab")
        .map((t) => t.textContent),
    ).toEqual(["All time", "This month", "This week"]);
    fireEvent.click(within(scope).getByRole("tab", { name: "Friends" }));
    expect(host.select).toHaveBeenLastCalledWith("friends", "lifetime");
    fireEvent.click(within(range).getByRole("tab", { name: "This week" }));
    expect(host.select).toHaveBeenLastCalledWith("global", "weekly");
    fireEvent.click(within(range).getByRole("tab", { name: "All time" }));
    expect(host.load).toHaveBeenCalledTimes(2);
    expect(screen.queryByText(/Counted from daily snapshots/)).toBeNull();
    push({ window: "weekly" });
    expect(screen.getByText(/Counted from daily snapshots/)).toBeTruthy();
    push({ window: "lifetime" });
    expect(screen.queryByText(/Counted from daily snapshots/)).toBeNull();
  });

  it("draws the rows: rank, freshness dot, name, rigs, toggle and numbers", () => {
    const { host, push } = setup(BOARD);
    push({});
    const [mine, theirs] = rows();
    expect(within(mine).getByRole("img", { name: "Last synced 1 to 4 weeks ago" })).toBeTruthy();
    expect(mine.textContent).toContain("Quiet Otter");
    expect(mine.textContent).toContain("2× Switch 2");
    expect(mine.textContent).toContain("40 cycles");
    expect(mine.textContent).toContain("59m");
    expect(mine.getAttribute("data-me")).toBe("true");
    expect(within(theirs).queryByRole("img")).toBeNull();
    expect(within(theirs).queryByRole("button")).toBeNull();
    fireEvent.click(within(mine).getByRole("button", { name: "Per device" }));
    expect(host.toggle).toHaveBeenCalledWith("u1");
    push({ entries: [{ ...ME, expanded: true }, FRIEND] });
    const expanded = rows()[0];
    expect(within(expanded).getByRole("button", { name: "Total" })).toBeTruthy();
    expect(expanded.textContent).toContain("30 cycles");
    expect(expanded.textContent).not.toContain("40 cycles");
  });

  it("shows loading, the empty texts and the error line", () => {
    const { push } = setup({ ...BOARD, loading: true, entries: [] });
    push({ loading: true, entries: [] });
    expect(screen.getByRole("progressbar", { name: "Loading the board…" })).toBeTruthy();
    push({ loading: false, entries: [], scope: "friends" });
    expect(
      screen.getByText("No friends on the board yet. Add someone by code from your profile."),
    ).toBeTruthy();
    push({ loading: false, entries: [], error: "The backend didn't answer." });
    expect(screen.getByRole("alert").textContent).toBe("The backend didn't answer.");
    expect(screen.getByText("Nothing here yet. Be the first.")).toBeTruthy();
  });
});
