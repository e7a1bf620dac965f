import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TargetFieldState, fieldNumber, targetText, targetToSend } from "./targetField";

describe("typed target", () => {
  it.each([
    ["250", "F", 300],
    ["480", "F", 480],
    [" 480 ", "F", 480],
    ["700", "F", 650],
    ["480.5", "F", null],
    ["4e2", "F", null],
    ["abc", "F", null],
    ["", "F", null],
    ["149.5", "C", 301],
    ["149,5", "C", 301],
    ["200", "C", 392],
    ["100", "C", 300],
    ["400", "C", 650],
    [",5", "C", 300],
    ["1.2.3", "C", null],
    ["warm", "C", null],
  ] as const)("%j in °%s sends %s", (text, unit, sent) => {
    expect(targetToSend(text, unit)).toBe(sent);
  });

  it("reads the field's number for stepping in the display unit", () => {
    expect(fieldNumber("204,5", "C")).toBe(204.5);
    expect(fieldNumber("204,5", "F")).toBeNull();
  });
});

describe("shown target", () => {
  it.each([
    [0, "F", ""],
    [480, "F", "480"],
    [480, "C", "249"],
    [400, "C", "204.5"],
  ] as const)("%i °F in °%s reads %j", (temp, unit, text) => {
    expect(targetText(temp, unit)).toBe(text);
  });
});

describe("following the rig's target", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it("waits 400 ms after stepping ends", () => {
    const onChange = vi.fn();
    const field = new TargetFieldState(onChange);
    expect(field.followsRecord).toBe(true);
    field.steppingStarted();
    expect(field.followsRecord).toBe(false);
    field.steppingEnded();
    vi.advanceTimersByTime(399);
    expect(field.followsRecord).toBe(false);
    onChange.mockClear();
    vi.advanceTimersByTime(1);
    expect(field.followsRecord).toBe(true);
    expect(onChange).toHaveBeenCalledTimes(1);
  });

  it("does not follow while focused", () => {
    const field = new TargetFieldState(() => {});
    field.focus();
    expect(field.followsRecord).toBe(false);
    field.blur();
    expect(field.followsRecord).toBe(true);
  });

  it("a new stepping within the quiet time keeps it from following", () => {
    const field = new TargetFieldState(() => {});
    field.steppingStarted();
    field.steppingEnded();
    vi.advanceTimersByTime(300);
    field.steppingStarted();
    vi.advanceTimersByTime(300);
    expect(field.followsRecord).toBe(false);
    field.steppingEnded(false);
    expect(field.followsRecord).toBe(true);
  });
});
