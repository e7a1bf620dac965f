import { describe, expect, it } from "vitest";
import { loadingContent, type LoadingInputs } from "./loadingContent";

const base: LoadingInputs = {
  connecting: false,
  connected: true,
  postConnectSyncing: false,
  a3ReceivedCount: 0,
  a9ReceivedCount: 0,
  halloween: false,
};

describe("loadingContent", () => {
  it.each<[string, Partial<LoadingInputs>, string, number | "indeterminate", string | null]>([
    ["connecting", { connecting: true, connected: false }, "Connecting…", "indeterminate", null],
    [
      "syncing after connect",
      { postConnectSyncing: true, connecting: true },
      "Syncing",
      "indeterminate",
      "Please wait…",
    ],
    ["profiles in, no status", { a3ReceivedCount: 5 }, "Waiting for device status…", 1, "Syncing"],
    [
      "three profiles",
      { a3ReceivedCount: 3, a9ReceivedCount: 1 },
      "Loading profiles",
      0.6,
      "3 / 5",
    ],
    [
      "more profile reports than profiles",
      { a3ReceivedCount: 7, a9ReceivedCount: 1 },
      "Loading profiles",
      1,
      "5 / 5",
    ],
    ["nothing yet at Halloween", { halloween: true }, "Brewing…", 0, "0 / 5"],
  ])("%s", (_name, inputs, title, bar, line) => {
    expect(loadingContent({ ...base, ...inputs })).toEqual({ title, bar, line });
  });
});
