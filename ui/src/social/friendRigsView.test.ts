import { describe, expect, it } from "vitest";
import type { FriendRig } from "../contract/friends";
import { copyButton, initialExpanded, otherTypeNote, slotChoice } from "./friendRigsView";

const rig = (deviceId: string): FriendRig => ({
  deviceId,
  deviceType: "switch2",
  typeLabel: "Switch 2",
  title: "Switch 2",
  detail: "",
  decodeError: null,
  profiles: [],
});

it("opens the only rig, none of several", () => {
  expect([...initialExpanded([rig("a")])]).toEqual(["a"]);
  expect(initialExpanded([rig("a"), rig("b")]).size).toBe(0);
  expect(initialExpanded([]).size).toBe(0);
});

describe("copy button", () => {
  const mark = (deviceId: string, slot: number) => ({ deviceId, slot });
  it.each([
    [{ copying: null, copied: null }, true, "Copy", false],
    [{ copying: null, copied: null }, false, "Connect first", true],
    [{ copying: mark("d1", 2), copied: null }, true, "…", true],
    [{ copying: mark("d1", 3), copied: null }, true, "Copy", true],
    [{ copying: mark("d2", 2), copied: null }, true, "Copy", true],
    [{ copying: null, copied: mark("d1", 2) }, true, "Copied", true],
    [{ copying: null, copied: mark("d1", 4) }, true, "Copy", false],
  ])("%j connected=%s → %s", (view, connected, label, disabled) => {
    expect(copyButton(view, "d1", 2, connected)).toEqual({ label, disabled });
  });
});

it("labels the picker's slots with the user's names", () => {
  const names = [null, "Morning", null, null, null];
  expect(slotChoice(2, names)).toEqual({ name: "Morning", title: "Profile 2: Morning" });
  expect(slotChoice(1, names)).toEqual({ name: null, title: "Profile 1" });
  expect(slotChoice(5, null)).toEqual({ name: null, title: "Profile 5" });
});

it("notes a rig of another type", () => {
  expect(otherTypeNote("Switch Go", "Switch 2")).toBe(
    "This is a Switch Go and you're on a Switch 2. Copying still works, but the settings were dialled in for different hardware.",
  );
  expect(otherTypeNote("Switch 2", "Switch 2")).toBeNull();
  expect(otherTypeNote("Switch 2", null)).toBeNull();
});
