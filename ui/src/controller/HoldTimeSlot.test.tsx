// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { HoldTimeSlot } from "./HoldTimeSlot";

afterEach(cleanup);

describe("HoldTimeSlot", () => {
  it("reads the curve note on Custom", () => {
    render(<HoldTimeSlot custom seconds={30} onCommit={vi.fn()} onSlide={vi.fn()} />);
    expect(screen.getByText("Hold time set by curve end point")).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "Hold time in seconds" })).toBeNull();
    expect(screen.queryByRole("slider", { name: "Hold time" })).toBeNull();
  });

  it("keeps the note out of the accessibility tree while the controls show", () => {
    render(<HoldTimeSlot custom={false} seconds={30} onCommit={vi.fn()} onSlide={vi.fn()} />);
    expect(screen.getByRole("textbox", { name: "Hold time in seconds" })).toBeTruthy();
    expect(
      screen.getByText("Hold time set by curve end point").closest("[aria-hidden]"),
    ).toBeTruthy();
  });

  it("commits the field's text on leaving it and reports slider moves", () => {
    const onCommit = vi.fn();
    const onSlide = vi.fn();
    render(<HoldTimeSlot custom={false} seconds={30} onCommit={onCommit} onSlide={onSlide} />);
    const field = screen.getByLabelText("Hold time in seconds");
    fireEvent.focus(field);
    fireEvent.change(field, { target: { value: "120" } });
    fireEvent.blur(field);
    expect(onCommit).toHaveBeenCalledWith("120");
    fireEvent.change(screen.getByRole("slider", { name: "Hold time" }), {
      target: { value: "45" },
    });
    expect(onSlide).toHaveBeenCalledWith(45);
  });
});
