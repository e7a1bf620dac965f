import { describe, expect, it } from "vitest";
import { isValidRecoveryCode, maskRecoveryCode, normalizeRecoveryCode } from "./recoveryCode";

describe("normalizeRecoveryCode", () => {
  it.each([
    ["", ""],
    // lower case raised; the space, 0, 1, O, I and l dropped
    ["abcde fghij01OIl", "ABCDE-FGHJ"],
    ["abcde", "ABCDE"],
    ["abcdefg", "ABCDE-FG"],
    ["ABCDE-FGHJK-MNPQR-STUVW", "ABCDE-FGHJK-MNPQR-STUVW"],
    ["abcdefghjkmnpqrstuvw", "ABCDE-FGHJK-MNPQR-STUVW"],
    // a paste with extra symbols keeps the first 20
    ["ABCDE-FGHJK-MNPQR-STUVW-XYZ23", "ABCDE-FGHJK-MNPQR-STUVW"],
    ["  23456 789ab\n", "23456-789AB"],
    ["é!?_-–ABC", "ABC"],
  ])("%j gives %j", (typed, shown) => {
    expect(normalizeRecoveryCode(typed)).toBe(shown);
  });

  it("is stable when applied to its own output", () => {
    const once = normalizeRecoveryCode("xyz23 4567 89abc defg");
    expect(normalizeRecoveryCode(once)).toBe(once);
  });
});

describe("isValidRecoveryCode", () => {
  it.each([
    ["ABCDE-FGHJK-MNPQR-STUVW", true],
    ["abcdefghjkmnpqrstuvwxyz", true],
    ["ABCDE-FGHJK-MNPQR-STUV", false],
    ["ABCDE-FGHJK-MNPQR-STUV0", false],
    ["", false],
  ])("%j is %s", (code, valid) => {
    expect(isValidRecoveryCode(code)).toBe(valid);
  });
});

describe("maskRecoveryCode", () => {
  it.each([
    ["ABCDE-FGHJK-MNPQR-STUVW", "•••••-•••••-•••••-•••••"],
    ["AB", "••"],
    ["", ""],
  ])("%j shows %j", (code, masked) => {
    expect(maskRecoveryCode(code)).toBe(masked);
  });
});
