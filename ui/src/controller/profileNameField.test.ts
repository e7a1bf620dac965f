import { describe, expect, it } from "vitest";
import {
  limitCodePoints,
  markView,
  nameEditable,
  nameOf,
  namePlaceholder,
  nameTooltip,
  saveOnLeave,
} from "./profileNameField";

describe("profile name field", () => {
  it.each([
    ["loading", 2, "Loading…", undefined, false],
    ["offline", 2, "Offline", "Can't reach your Social account right now", false],
    ["ready", 2, "Profile 2", undefined, true],
    ["ready", 0, "Profile 0", undefined, false],
    ["ready", 6, "Profile 6", undefined, false],
  ] as const)("%s on profile %d", (status, profile, placeholder, tooltip, editable) => {
    expect(namePlaceholder(status, profile)).toBe(placeholder);
    expect(nameTooltip(status)).toBe(tooltip);
    expect(nameEditable(status, profile)).toBe(editable);
  });

  it("reads the slot's name, empty for none or a slot outside 1–5", () => {
    const names = ["Morning", null, null, null, "Night"];
    expect([0, 1, 2, 5, 6].map((p) => nameOf(names, p))).toEqual(["", "Morning", "", "Night", ""]);
  });

  it.each([
    [null, null],
    [{ kind: "saving", slot: 1 }, ["…", "Saving"]],
    [{ kind: "saved", slot: 1 }, ["✓", "Saved"]],
    [{ kind: "failed", slot: 1 }, ["!", "Not saved. Check your connection and try again."]],
  ] as const)("the mark %j", (mark, shown) => {
    const view = markView(mark);
    expect(view ? [view.text, view.label] : null).toEqual(shown);
  });

  it("cuts at 20 code points, so emoji count once", () => {
    expect(limitCodePoints("a".repeat(25))).toBe("a".repeat(20));
    const emoji = "😀".repeat(25);
    expect(limitCodePoints(emoji)).toBe("😀".repeat(20));
    expect(limitCodePoints("short")).toBe("short");
  });

  it.each([
    [null, "x", false, null],
    [{ slot: 2, remembered: "Old" }, "Old", false, null],
    [{ slot: 2, remembered: "Old" }, "New", true, null],
    [{ slot: 2, remembered: "Old" }, "New", false, { slot: 2, name: "New" }],
    [{ slot: 4, remembered: "Old" }, "", false, { slot: 4, name: "" }],
  ] as const)("leaving %j with %j (escape %s) saves %j", (editing, draft, cancelled, save) => {
    expect(saveOnLeave(editing, draft, cancelled)).toEqual(save);
  });
});
