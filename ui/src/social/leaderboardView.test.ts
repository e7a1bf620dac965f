import { describe, expect, it } from "vitest";
import type { BoardEntry } from "../contract/leaderboard";
import {
  boardLines,
  boardPlaceholder,
  formatCycles,
  snapshotNote,
  toggleLabel,
} from "./leaderboardView";

const ENTRY: BoardEntry = {
  userId: "u1",
  name: "Quiet Otter",
  rank: 1,
  isMe: false,
  cycles: 1234,
  seconds: 3600,
  durationText: "1h 0m",
  rigSummary: "Switch 2 · Switch Go",
  freshness: "fresh",
  freshnessLabel: "Synced in the last week",
  expanded: false,
  devices: [
    { type: "switch2", label: "Switch 2", cycles: 1000, seconds: 3000, durationText: "50m" },
    { type: "switchgo", label: "Switch Go", cycles: 234, seconds: 600, durationText: "10m" },
  ],
};

describe("board texts", () => {
  it.each([
    ["lifetime", false],
    ["monthly", true],
    ["weekly", true],
  ] as const)("the snapshot note for %s: %s", (window, shown) => {
    expect(snapshotNote(window) !== null).toBe(shown);
  });

  it.each([
    [{ loading: true, scope: "friends", entries: [ENTRY] }, "Loading the board…"],
    [
      { loading: false, scope: "friends", entries: [] },
      "No friends on the board yet. Add someone by code from your profile.",
    ],
    [{ loading: false, scope: "global", entries: [] }, "Nothing here yet. Be the first."],
    [{ loading: false, scope: "global", entries: [ENTRY] }, null],
  ] as const)("what fills the list: %j", (board, text) => {
    expect(boardPlaceholder({ ...board, entries: [...board.entries] })?.text ?? null).toBe(text);
  });
});

describe("board rows", () => {
  it.each([
    [ENTRY, "Per device"],
    [{ ...ENTRY, expanded: true }, "Total"],
    [{ ...ENTRY, devices: ENTRY.devices.slice(0, 1) }, null],
    [{ ...ENTRY, devices: [] }, null],
  ])("the toggle reads %#", (entry, label) => {
    expect(toggleLabel(entry)).toBe(label);
  });

  it("shows the totals collapsed and one line per rig expanded", () => {
    const fmt = (n: number) => String(n);
    expect(boardLines(ENTRY, fmt)).toEqual([
      { key: "total", label: null, cycles: "1234", duration: "1h 0m" },
    ]);
    expect(
      boardLines({ ...ENTRY, expanded: true }, fmt).map((l) => [l.label, l.cycles, l.duration]),
    ).toEqual([
      ["Switch 2", "1000", "50m"],
      ["Switch Go", "234", "10m"],
    ]);
    // An entry left expanded with one rig still shows its totals.
    const single = { ...ENTRY, expanded: true, devices: ENTRY.devices.slice(0, 1) };
    expect(boardLines(single, fmt)[0].label).toBeNull();
  });

  it.each([
    [0, "0"],
    [-3, "0"],
    [Number.NaN, "0"],
    [12.6, "13"],
  ])("cycles %d read %s", (n, text) => {
    expect(formatCycles(n)).toBe(text);
  });
});
