// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useFollowedValue, useTextEntry } from "./useTextEntry";

function Field({ outside }: { outside: string }) {
  const followed = useFollowedValue(outside);
  const entry = useTextEntry(followed.focusHandlers);
  return (
    <input
      aria-label="Name"
      value={followed.value}
      onChange={(e) => followed.setValue(e.target.value)}
      {...entry}
    />
  );
}

beforeEach(() => {
  vi.useFakeTimers({
    toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"],
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const field = () => screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement;

describe("text entry convention", () => {
  it("selects everything on focus, again next frame and after 50 ms", () => {
    render(<Field outside="Rig" />);
    const select = vi.spyOn(HTMLInputElement.prototype, "select");
    act(() => field().focus());
    expect(select).toHaveBeenCalledTimes(1);
    act(() => void vi.advanceTimersToNextFrame());
    expect(select).toHaveBeenCalledTimes(2);
    act(() => void vi.advanceTimersByTime(49 - 16));
    expect(select).toHaveBeenCalledTimes(2);
    act(() => void vi.advanceTimersByTime(1));
    expect(select).toHaveBeenCalledTimes(3);
  });

  it("does not reselect once the field has lost focus", () => {
    render(<Field outside="Rig" />);
    const select = vi.spyOn(HTMLInputElement.prototype, "select");
    act(() => field().focus());
    act(() => field().blur());
    act(() => void vi.advanceTimersByTime(100));
    expect(select).toHaveBeenCalledTimes(1);
  });

  it("does not reselect over what was typed in the first 50 ms", () => {
    render(<Field outside="Rig" />);
    const select = vi.spyOn(HTMLInputElement.prototype, "select");
    act(() => field().focus());
    fireEvent.change(field(), { target: { value: "S" } });
    act(() => void vi.advanceTimersByTime(100));
    expect(select).toHaveBeenCalledTimes(1);
    expect(field().value).toBe("S");
  });

  it("keeps the first mouse release after focus from moving the caret, not the next", () => {
    render(<Field outside="Rig" />);
    act(() => field().focus());
    expect(fireEvent.mouseUp(field())).toBe(false);
    expect(fireEvent.mouseUp(field())).toBe(true);
  });

  it("commits on Enter by leaving the field", () => {
    render(<Field outside="Rig" />);
    act(() => field().focus());
    fireEvent.keyDown(field(), { key: "Enter" });
    expect(document.activeElement).not.toBe(field());
  });

  it("shows outside updates only while not focused", () => {
    const view = render(<Field outside="Rig" />);
    view.rerender(<Field outside="Rig A" />);
    expect(field().value).toBe("Rig A");
    act(() => field().focus());
    fireEvent.change(field(), { target: { value: "Mine" } });
    view.rerender(<Field outside="Rig B" />);
    expect(field().value).toBe("Mine");
    act(() => field().blur());
    view.rerender(<Field outside="Rig C" />);
    expect(field().value).toBe("Rig C");
  });
});
