import { describe, expect, it } from "vitest";
import {
  activityDetail,
  canMakeKey,
  cloudUsageText,
  curlExample,
  cutKeyName,
  localUsageText,
  usageLevel,
} from "./remoteFormat";

describe("call counts", () => {
  it.each([
    [0, "0 / ∞"],
    [999, "999 / ∞"],
    [1234, "1,234 / ∞"],
    [1234567, "1,234,567 / ∞"],
  ])("local %d reads %j", (n, text) => {
    expect(localUsageText(n)).toBe(text);
  });

  it.each([
    [null, "— / 500"],
    [0, "0 / 500"],
    [499, "499 / 500"],
    [1200, "1,200 / 500"],
  ])("cloud %s reads %j", (n, text) => {
    expect(cloudUsageText(n, 500)).toBe(text);
  });

  it.each([
    [null, "normal"],
    [0, "normal"],
    [399, "normal"],
    [400, "warning"],
    [499, "warning"],
    [500, "critical"],
    [731, "critical"],
  ] as const)("%s cloud calls of 500 are %s", (n, level) => {
    expect(usageLevel(n, 500)).toBe(level);
  });
});

describe("making a key", () => {
  const ok = { ack: true, busy: false, name: "Home", keys: 9 };
  it.each([
    [ok, true],
    [{ ...ok, ack: false }, false],
    [{ ...ok, busy: true }, false],
    [{ ...ok, name: "   " }, false],
    [{ ...ok, keys: 10 }, false],
    [{ ...ok, keys: 0, name: " Home " }, true],
  ])("%j allows: %s", (p, allowed) => {
    expect(canMakeKey(p)).toBe(allowed);
  });

  it("cuts names at 40 characters", () => {
    expect(cutKeyName("x".repeat(45))).toBe("x".repeat(40));
    expect(cutKeyName("Home Assistant")).toBe("Home Assistant");
  });
});

describe("curlExample", () => {
  it("is four lines with the API base, continued by backslashes", () => {
    expect(curlExample("https://db.example.org/functions/v1/rig-api")).toBe(
      "curl -X POST https://db.example.org/functions/v1/rig-api/v1/command \\\n" +
        '  -H "Authorization: Bearer trv_..." \\\n' +
        '  -H "Content-Type: application/json" \\\n' +
        '  -d \'{"action":"set_temperature","args":{"temp":420}}\'',
    );
  });
});

describe("activityDetail", () => {
  it.each([
    [{ age: "2m ago", status: "done", error: null }, "2m ago"],
    [
      { age: "2m ago", status: "failed", error: "No rig connected." },
      "2m ago · refused: No rig connected.",
    ],
    [{ age: "2m ago", status: "failed", error: null }, "2m ago"],
    [{ age: "2m ago", status: "expired", error: "late" }, "2m ago"],
    [{ age: "", status: "failed", error: "No rig connected." }, "refused: No rig connected."],
  ])("%j reads %j", (row, text) => {
    expect(activityDetail(row)).toBe(text);
  });
});
