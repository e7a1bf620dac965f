// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { NumberBox } from "./NumberBox";

afterEach(cleanup);

function setup(value: number) {
  const onCommit = vi.fn();
  const view = render(
    <NumberBox
      value={value}
      min={0}
      max={60}
      unit="m"
      zeroLabel="Off"
      label="Auto off in minutes"
      onCommit={onCommit}
    />,
  );
  return {
    onCommit,
    box: screen.getByRole("textbox", { name: "Auto off in minutes" }) as HTMLInputElement,
    view,
  };
}

describe("NumberBox", () => {
  it("shows the zero label without the unit, and the number while editing", () => {
    const { box, view } = setup(0);
    expect(box.value).toBe("Off");
    expect(view.container.textContent).not.toContain("m");
    fireEvent.focus(box);
    expect(box.value).toBe("0");
    expect(view.container.textContent).toContain("m");
  });

  it("keeps only as many digits as the maximum has", () => {
    const { box } = setup(15);
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: "4x56" } });
    expect(box.value).toBe("45");
  });

  it.each([
    // typed, committed
    ["30", 30],
    ["75", 60],
    ["15", null],
    ["", null],
  ])("typing %j and leaving commits %s", (typed, committed) => {
    const { box, onCommit } = setup(15);
    fireEvent.focus(box);
    fireEvent.change(box, { target: { value: typed } });
    fireEvent.blur(box);
    if (committed === null) expect(onCommit).not.toHaveBeenCalled();
    else expect(onCommit).toHaveBeenCalledExactlyOnceWith(committed);
    expect(box.value).toBe("15");
  });

  it("commits on Enter", () => {
    const { box, onCommit } = setup(15);
    box.focus();
    fireEvent.change(box, { target: { value: "20" } });
    fireEvent.keyDown(box, { key: "Enter" });
    expect(onCommit).toHaveBeenCalledExactlyOnceWith(20);
    expect(document.activeElement).not.toBe(box);
  });
});
