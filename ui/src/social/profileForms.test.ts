import { describe, expect, it } from "vitest";
import {
  addAction,
  displayNameNote,
  friendsHeading,
  requestEnabled,
  requestsBadgeLabel,
  typedFriendCode,
  typedName,
  typedNickname,
} from "./profileForms";

describe("friend code field", () => {
  it("shows and sends upper case, cut to 8 characters", () => {
    expect(typedFriendCode("abcd1234xyz")).toBe("ABCD1234");
  });

  // Regression: the page raised and counted other letters than the host, which raises ASCII
  // only and counts code points.
  it.each([
    ["abcdefgä", "ABCDEFGä"],
    ["äbcdefghij", "äBCDEFGH"],
    ["straße12", "STRAßE12"],
    ["😀😀😀😀😀😀😀😀😀", "😀😀😀😀😀😀😀😀"],
  ])("raises ASCII only and counts characters: %j → %j", (typed, shown) => {
    expect(typedFriendCode(typed)).toBe(shown);
  });

  it.each([
    ["ABCD123", false, false, null],
    ["ABCD1234", false, false, "send"],
    [" ABCD1234 ", false, false, "send"],
    ["ABCD1234", true, false, null],
    ["SPOOKY", false, false, null],
    ["SPOOKY", false, true, "spooky"],
    ["SPOOKY", true, true, null],
  ] as const)("%j busy=%s halloween=%s → %s", (field, busy, halloween, action) => {
    expect(addAction(field, busy, halloween)).toBe(action);
  });
});

describe("rig nickname", () => {
  // Regression: the field counted UTF-16 units (40 of them hold 20 emoji) where the host
  // keeps 40 characters.
  it("keeps 40 characters, however many UTF-16 units they take", () => {
    expect(typedNickname("x".repeat(45))).toBe("x".repeat(40));
    expect(typedNickname("🚀".repeat(45))).toBe("🚀".repeat(40));
  });
});

describe("display name", () => {
  it("cuts longer input at 20 characters", () => {
    expect(typedName("a".repeat(25))).toHaveLength(20);
  });

  it.each([
    ["Smoky", null, false, true],
    ["Smoky", null, true, false],
    ["Smoky", undefined, false, false],
    ["ab", "3 to 20 characters.", false, false],
    ["   ", null, false, false],
  ] as const)("%j error=%j busy=%s → enabled %s", (field, error, busy, enabled) => {
    expect(requestEnabled(field, error, busy)).toBe(enabled);
  });

  const anon = { displayName: "Anonymous #12", hasApprovedName: false };
  it.each([
    [anon, null, "Names are reviewed by hand before they show up anywhere."],
    [
      anon,
      { requestedName: "Smoky", status: "pending", rejectReason: null },
      "“Smoky” is waiting for review. You'll keep showing as Anonymous #12 until it's approved.",
    ],
    [
      { displayName: "Ann", hasApprovedName: true },
      { requestedName: "Smoky", status: "pending", rejectReason: null },
      "Your name is approved. Request a different one below to change it.",
    ],
    [
      anon,
      { requestedName: "Smoky", status: "rejected", rejectReason: "Taken" },
      "“Smoky” wasn't approved: Taken Try another.",
    ],
    [
      anon,
      { requestedName: "Smoky", status: "rejected", rejectReason: null },
      "“Smoky” wasn't approved. Try another.",
    ],
  ])("note %#", (identity, request, note) => {
    expect(displayNameNote(identity, request)).toBe(note);
  });
});

it("counts requests and friends", () => {
  expect(requestsBadgeLabel(1)).toBe("1 friend request");
  expect(requestsBadgeLabel(3)).toBe("3 friend requests");
  expect(friendsHeading(0)).toBe("Friends");
  expect(friendsHeading(2)).toBe("Friends (2)");
});
