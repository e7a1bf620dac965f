// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { CleaningState } from "../contract/controller";
import { CleaningDialogBody } from "./CleaningDialogBody";

afterEach(cleanup);

const IDLE: CleaningState = { running: false, phase: "idle", countdown: null, status: null };

function setup(cleaning: CleaningState, connected = true) {
  const h = { onStart: vi.fn(), onCancel: vi.fn(), onClose: vi.fn() };
  render(<CleaningDialogBody cleaning={cleaning} connected={connected} {...h} />);
  return h;
}

describe("CleaningDialogBody", () => {
  it("offers Start and Close while idle, Start only while connected", () => {
    setup(IDLE, false);
    expect(
      screen.getByText("Cleaning assist heats your chamber up to 200°F for 30s."),
    ).toBeTruthy();
    expect(screen.getByRole("button", { name: "Start" })).toHaveProperty("disabled", true);
    expect(screen.getByRole("button", { name: "Close" })).toBeTruthy();
  });

  it("waits for 200°F, then counts, with Cancel as the only button, which also closes", () => {
    const h = setup({ running: true, phase: "heating", countdown: null, status: null });
    expect(screen.getByRole("status").textContent).toBe("Heating up… waiting for 200°F");
    expect(screen.getAllByRole("button").map((b) => b.textContent)).toEqual(["Cancel"]);
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(h.onCancel).toHaveBeenCalledTimes(1);
    expect(h.onClose).toHaveBeenCalledTimes(1);
    cleanup();
    setup({ running: true, phase: "counting", countdown: 17, status: null });
    expect(screen.getByRole("status").textContent).toBe("17seconds remaining");
  });
});
