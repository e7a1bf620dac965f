// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { isAnyDialogOpen } from "./dialogStack";
import { ModalDialog } from "./ModalDialog";

afterEach(cleanup);

function Harness(props: { closable?: boolean; keepOnBackdrop?: boolean; empty?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      {open && (
        <ModalDialog
          title="Low battery"
          onClose={props.closable === false ? undefined : () => setOpen(false)}
          keepOnBackdrop={props.keepOnBackdrop}
          actions={
            props.empty ? undefined : (
              <>
                <button>One</button>
                <button disabled>Off</button>
                <button>Two</button>
              </>
            )
          }
        >
          Body
        </ModalDialog>
      )}
    </>
  );
}

function openDialog(props: Parameters<typeof Harness>[0] = {}) {
  render(<Harness {...props} />);
  const opener = screen.getByRole("button", { name: "Open" });
  opener.focus();
  fireEvent.click(opener);
  return { opener, dialog: screen.getByRole("dialog", { name: "Low battery" }) };
}

const tab = (shiftKey = false) =>
  fireEvent.keyDown(document.activeElement!, { key: "Tab", shiftKey });

describe("ModalDialog", () => {
  it("takes focus on open and gives it back on close", () => {
    const { opener, dialog } = openDialog();
    expect(dialog.getAttribute("aria-modal")).toBe("true");
    expect(document.activeElement).toBe(dialog);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(opener);
  });

  it("cycles Tab and Shift+Tab among the enabled controls inside the box", () => {
    openDialog();
    tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "One" }));
    tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Two" }));
    tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "One" }));
    tab(true);
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "Two" }));
  });

  it("moves focus from outside the box to its first control; with none Tab does nothing", () => {
    openDialog();
    screen.getByRole("button", { name: "Open", hidden: true }).focus();
    tab();
    expect(document.activeElement).toBe(screen.getByRole("button", { name: "One" }));
    cleanup();
    const { dialog } = openDialog({ empty: true });
    const notPrevented = fireEvent.keyDown(dialog, { key: "Tab" });
    expect(notPrevented).toBe(false);
    expect(document.activeElement).toBe(dialog);
  });

  it("keeps Escape from reaching handlers outside the dialog", () => {
    const outside = vi.fn();
    document.addEventListener("keydown", outside);
    try {
      const { dialog } = openDialog();
      expect(isAnyDialogOpen()).toBe(true);
      fireEvent.keyDown(dialog, { key: "Escape" });
      expect(outside).not.toHaveBeenCalled();
      expect(isAnyDialogOpen()).toBe(false);
    } finally {
      document.removeEventListener("keydown", outside);
    }
  });

  it.each([
    // closable, keepOnBackdrop, closes on backdrop, closes on Escape
    [true, false, true, true],
    [true, true, false, true],
    [false, false, false, false],
  ])(
    "closable %s, keepOnBackdrop %s: backdrop closes %s, Escape closes %s",
    (closable, keep, byBackdrop, byEscape) => {
      const { dialog } = openDialog({ closable, keepOnBackdrop: keep });
      fireEvent.pointerDown(dialog);
      expect(screen.queryByRole("dialog") !== null).toBe(true);
      fireEvent.pointerDown(dialog.parentElement!);
      expect(screen.queryByRole("dialog") === null).toBe(byBackdrop);
      if (byBackdrop) return;
      act(() => void fireEvent.keyDown(dialog, { key: "Escape" }));
      expect(screen.queryByRole("dialog") === null).toBe(byEscape);
    },
  );

  it("answers keys only in the newest of two dialogs", () => {
    const first = vi.fn();
    const second = vi.fn();
    render(
      <>
        <ModalDialog title="First" onClose={first} />
        <ModalDialog title="Second" onClose={second} />
      </>,
    );
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(second).toHaveBeenCalledTimes(1);
    expect(first).not.toHaveBeenCalled();
  });
});
