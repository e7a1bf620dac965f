// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AutoConnectInfoDialog, FLAG_ADDRESSES } from "./AutoConnectInfoDialog";

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const copyButtons = () => screen.getAllByRole("button", { name: /^Cop(y|ied)$/ });
const labels = () => copyButtons().map((b) => b.textContent);

describe("AutoConnectInfoDialog", () => {
  it("shows its texts and closes on Got it", () => {
    const onClose = vi.fn();
    render(<AutoConnectInfoDialog onClose={onClose} copyText={() => Promise.resolve()} />);
    const dialog = screen.getByRole("dialog", { name: "Auto connect (experimental)" });
    expect(dialog.textContent).toContain(
      "Some browsers (like Bluefy on iOS) support it, while others don't.",
    );
    for (const address of FLAG_ADDRESSES) expect(screen.getByText(address)).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "Got it" }));
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it("copies a row, says Copied on the latest row only, for 1.5 s", async () => {
    vi.useFakeTimers();
    const copyText = vi.fn(() => Promise.resolve());
    render(<AutoConnectInfoDialog onClose={() => undefined} copyText={copyText} />);
    await act(async () => fireEvent.click(copyButtons()[0]));
    expect(copyText).toHaveBeenCalledWith(FLAG_ADDRESSES[0]);
    expect(labels()).toEqual(["Copied", "Copy"]);
    await act(async () => fireEvent.click(copyButtons()[1]));
    expect(labels()).toEqual(["Copy", "Copied"]);
    act(() => void vi.advanceTimersByTime(1499));
    expect(labels()).toEqual(["Copy", "Copied"]);
    act(() => void vi.advanceTimersByTime(1));
    expect(labels()).toEqual(["Copy", "Copy"]);
  });

  it.each([
    ["rejects", () => Promise.reject(new Error("denied"))],
    [
      "throws",
      () => {
        throw new Error("no clipboard");
      },
    ],
  ])("ignores a clipboard that %s", async (_how, copyText) => {
    render(<AutoConnectInfoDialog onClose={() => undefined} copyText={copyText} />);
    await act(async () => fireEvent.click(copyButtons()[0]));
    expect(labels()).toEqual(["Copy", "Copy"]);
  });
});
