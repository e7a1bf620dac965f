// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TargetControl, offsetText, type TargetControlProps } from "./TargetControl";

afterEach(cleanup);

function setup(over: Partial<TargetControlProps> = {}) {
  const props: TargetControlProps = {
    targetTemp: 480,
    unit: "F",
    heating: false,
    quickAdjust: false,
    tempOffset: 0,
    custom: false,
    onSetTemperature: vi.fn(),
    onNudge: vi.fn(),
    ...over,
  };
  render(<TargetControl {...props} />);
  return props;
}

describe("TargetControl", () => {
  it("sends a typed target clamped to 300 °F on leaving the field", () => {
    const props = setup();
    const field = screen.getByLabelText("Target");
    expect(field).toHaveProperty("value", "480");
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "250" } });
    fireEvent.blur(field);
    expect(props.onSetTemperature).toHaveBeenCalledWith(300);
  });

  it("takes 149.5 °C as 301 °F", () => {
    const props = setup({ unit: "C" });
    const field = screen.getByLabelText("Target");
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "149.5" } });
    fireEvent.blur(field);
    expect(props.onSetTemperature).toHaveBeenCalledWith(301);
  });

  it("steps on press and sends the value once more on release", () => {
    const props = setup();
    const plus = screen.getByRole("button", { name: "Raise target" });
    fireEvent.pointerDown(plus);
    expect(screen.getByLabelText("Target")).toHaveProperty("value", "481");
    fireEvent.pointerUp(plus);
    expect(props.onSetTemperature).toHaveBeenNthCalledWith(1, 481);
    expect(props.onSetTemperature).toHaveBeenNthCalledWith(2, 481);
  });

  it("nudges the session while heating on quick-adjust firmware and shows the offset", () => {
    const props = setup({ heating: true, quickAdjust: true, tempOffset: 50 });
    expect(screen.getByText(/Target \+50°F/)).toBeTruthy();
    expect(screen.getByRole("button", { name: "Raise this session 5°F" })).toHaveProperty(
      "disabled",
      true,
    );
    fireEvent.pointerDown(screen.getByRole("button", { name: "Lower this session 5°F" }));
    expect(props.onNudge).toHaveBeenCalledTimes(1);
    expect(props.onNudge).toHaveBeenCalledWith(-1);
  });

  it("hides the buttons but keeps their space while heating without quick adjust", () => {
    setup({ heating: true });
    expect(screen.queryAllByRole("button")).toHaveLength(0);
    const hidden = screen.getAllByRole("button", { hidden: true });
    expect(hidden.map((b) => b.getAttribute("aria-label"))).toEqual([
      "Lower target",
      "Raise target",
    ]);
    for (const b of hidden) expect(b.getAttribute("tabindex")).toBe("-1");
  });
});

describe("offset text", () => {
  it.each([
    [10, "F", "+10°F"],
    [-15, "F", "−15°F"],
    [10, "C", "+5.5°C"],
    [-5, "C", "−3°C"],
  ] as const)("%i °F in °%s reads %s", (offset, unit, text) => {
    expect(offsetText(offset, unit)).toBe(text);
  });
});
