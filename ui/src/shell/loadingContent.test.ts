import { describe, expect, it } from "vitest";
import type { OverlayContent } from "../contract/contract";
import { loadingContent } from "./loadingContent";

describe("loadingContent", () => {
  it.each<[OverlayContent, number, boolean, string, number | "indeterminate", string | null]>([
    ["connecting", 0, false, "Connecting…", "indeterminate", null],
    ["syncing", 5, false, "Syncing", "indeterminate", "Please wait…"],
    ["waiting", 5, false, "Waiting for device status…", 1, "Syncing"],
    ["loading", 3, false, "Loading profiles", 0.6, "3 / 5"],
    ["loading", 7, false, "Loading profiles", 1, "5 / 5"],
    ["loading", 0, true, "Brewing…", 0, "0 / 5"],
  ])("%s with %i profiles (Halloween %s)", (content, count, halloween, title, bar, line) => {
    expect(loadingContent(content, count, halloween)).toEqual({ title, bar, line });
  });
});
