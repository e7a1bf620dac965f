// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { CatMascot, type CatMascotProps } from "./CatMascot";

const base: CatMascotProps = {
  activeEntry: "controller",
  targetX: 60,
  hidden: false,
  reducedMotion: false,
  hat: "plain",
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const cat = () => screen.getByRole("img", { name: "Cat mascot" });

describe("CatMascot", () => {
  it("sleeps at the active entry, walks to a newly chosen one and settles there", () => {
    const { rerender } = render(<CatMascot {...base} />);
    expect(cat().dataset.state).toBe("sleep");
    expect(cat().style.transform).toBe("translateX(44px)");
    rerender(<CatMascot {...base} activeEntry="social" targetX={150} />);
    expect(cat().dataset.state).toBe("startle");
    act(() => vi.advanceTimersByTime(600));
    expect(cat().dataset.state).toBe("run");
    act(() => vi.advanceTimersByTime(1_500));
    expect(cat().dataset.state).toBe("settle");
    expect(cat().style.transform).toBe("translateX(134px)");
  });

  it("walks when the new entry's centre arrives a render after the entry itself", () => {
    const { rerender } = render(<CatMascot {...base} />);
    rerender(<CatMascot {...base} activeEntry="social" />);
    expect(cat().dataset.state).toBe("sleep");
    rerender(<CatMascot {...base} activeEntry="social" targetX={150} />);
    expect(cat().dataset.state).toBe("startle");
    // A resize later re-measures without startling.
    act(() => vi.advanceTimersByTime(10_000));
    rerender(<CatMascot {...base} activeEntry="social" targetX={170} />);
    expect(cat().style.transform).toBe("translateX(154px)");
    expect(cat().dataset.state).toBe("sleep");
  });

  it("with reduced motion jumps to the entry asleep and ignores taps", () => {
    const { rerender } = render(<CatMascot {...base} reducedMotion />);
    rerender(<CatMascot {...base} reducedMotion activeEntry="social" targetX={150} />);
    expect(cat().dataset.state).toBe("sleep");
    expect(cat().style.transform).toBe("translateX(134px)");
    fireEvent.pointerDown(cat());
    act(() => vi.advanceTimersByTime(120_000));
    expect(cat().dataset.state).toBe("sleep");
  });

  it("wakes when tapped", () => {
    render(<CatMascot {...base} />);
    fireEvent.pointerDown(cat());
    expect(cat().dataset.state).toBe("poke");
  });

  it("is not drawn while the bar is hidden, and sleeps at the entry when shown again", () => {
    const { rerender } = render(<CatMascot {...base} hidden />);
    expect(screen.queryByRole("img", { name: "Cat mascot" })).toBeNull();
    rerender(<CatMascot {...base} targetX={200} />);
    expect(cat().dataset.state).toBe("sleep");
    expect(cat().style.transform).toBe("translateX(184px)");
  });
});
