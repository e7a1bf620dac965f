import { describe, expect, it } from "vitest";
import { displayTemp, parseTypedTemp, parseTypedTime, type TempUnit } from "./temperatureUnits";

describe("parseTypedTemp", () => {
  it.each<[string, TempUnit, number | null]>([
    ["450", "F", 450],
    [" 450 ", "F", 450],
    ["450.5", "F", null],
    ["hot", "F", null],
    ["", "F", null],
    ["204", "C", 399],
    ["204,5", "C", 400],
    ["232.2", "C", 450],
    ["0.5", "C", 33],
    ["1,2,3", "C", null],
  ])("%j in °%s reads as %j °F", (text, unit, expected) => {
    expect(parseTypedTemp(text, unit)).toBe(expected);
  });
});

describe("parseTypedTime", () => {
  it.each([
    ["30", 30],
    ["30.5", null],
    ["", null],
    ["soon", null],
  ])("%j reads as %j", (text, expected) => {
    expect(parseTypedTime(text)).toBe(expected);
  });
});

describe("displayTemp", () => {
  it.each<[number, TempUnit, string]>([
    [450, "F", "450"],
    [450, "C", "232"],
    [400, "C", "204.5"],
    [250, "C", "121"],
    [650, "C", "343.5"],
  ])("%i °F in °%s shows %s", (tempF, unit, shown) => {
    expect(displayTemp(tempF, unit)).toBe(shown);
  });
});
