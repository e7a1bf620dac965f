// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installKeyboardHints, keyboardHints } from "./keyboardHints";

describe("keyboardHints", () => {
  it.each([
    [360, 640, ["kb-portrait", "kb-stacked"]],
    [360, 600, ["kb-portrait", "kb-stacked", "kb-short-stacked"]],
    [420, 520, ["kb-portrait"]],
    [800, 1200, ["kb-portrait", "kb-stacked", "kb-tablet"]],
    [1280, 800, []],
    [900, 480, []],
  ])("%i × %i → %j", (w, h, hints) => {
    expect(keyboardHints(w, h)).toEqual(hints);
  });
});

describe("installKeyboardHints", () => {
  let orientationChange: () => void = () => undefined;
  let stop: () => void = () => undefined;
  const root = document.documentElement;

  function install(coarse: boolean) {
    window.matchMedia = ((query: string) => ({
      matches: query === "(pointer: coarse)" ? coarse : true,
      addEventListener: (_: string, fn: () => void) => void (orientationChange = fn),
      removeEventListener: () => undefined,
    })) as unknown as typeof window.matchMedia;
    window.innerWidth = 360;
    window.innerHeight = 640;
    stop = installKeyboardHints(window);
  }

  function field(type = "text") {
    const el = document.createElement("input");
    el.type = type;
    document.body.append(el);
    return el;
  }

  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    stop();
    document.body.replaceChildren();
    vi.useRealTimers();
  });

  it("freezes the layout height and adds the hints while a text field has focus", () => {
    install(true);
    const name = field();
    const other = field("number");
    name.focus();
    expect([...root.classList]).toEqual(["kb-open", "kb-portrait", "kb-stacked"]);
    expect(root.style.getPropertyValue("--layout-height")).toBe("640px");
    other.focus();
    expect(root.classList.contains("kb-open")).toBe(true);
    other.blur();
    expect(root.classList.length).toBe(0);
    expect(root.style.getPropertyValue("--layout-height")).toBe("");
  });

  it("adds nothing for a fine pointer or a non-text control", () => {
    install(false);
    field().focus();
    expect(root.classList.length).toBe(0);
    stop();
    install(true);
    field("checkbox").focus();
    expect(root.classList.length).toBe(0);
  });

  it("drops the hints on an orientation change and lets the field go 100 ms later", () => {
    install(true);
    const name = field();
    name.focus();
    orientationChange();
    expect(root.classList.length).toBe(0);
    vi.advanceTimersByTime(99);
    expect(document.activeElement).toBe(name);
    vi.advanceTimersByTime(1);
    expect(document.activeElement).not.toBe(name);
  });
});
