// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ModalDialog } from "./ModalDialog";
import { Sheet, SHEET_TOGGLE_ATTR } from "./Sheet";

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function Harness() {
  const [sheet, setSheet] = useState(true);
  const [dialog, setDialog] = useState(false);
  const icons = useRef<HTMLDivElement>(null);
  return (
    <>
      <header>
        <div ref={icons}>
          <button {...{ [SHEET_TOGGLE_ATTR]: "" }} onClick={() => setSheet((s) => !s)}>
            Settings
          </button>
        </div>
        <button>Elsewhere</button>
      </header>
      {sheet && (
        <Sheet title="Settings" onClose={() => setSheet(false)} anchorRef={icons}>
          <button onClick={() => setDialog(true)}>Open</button>
        </Sheet>
      )}
      {dialog && (
        <ModalDialog title="Cleaning" onClose={() => setDialog(false)}>
          <button>Inside</button>
        </ModalDialog>
      )}
    </>
  );
}

const sheet = () => screen.queryByRole("dialog", { name: "Settings" });

describe("Sheet", () => {
  it("closes on its close button named after the title", () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(sheet()).toBeNull();
  });

  it("closes on Escape", () => {
    render(<Harness />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(sheet()).toBeNull();
  });

  it("with a dialog over it, Escape closes only the dialog", () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    const dialog = screen.getByRole("dialog", { name: "Cleaning" });
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(screen.queryByRole("dialog", { name: "Cleaning" })).toBeNull();
    expect(sheet()).not.toBeNull();
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(sheet()).toBeNull();
  });

  it.each([
    ["inside the sheet", () => screen.getByRole("button", { name: "Open" }), false],
    ["on a sheet toggle", () => screen.getByRole("button", { name: "Settings" }), false],
    ["elsewhere on the page", () => screen.getByRole("button", { name: "Elsewhere" }), true],
    ["on the page body", () => document.body, true],
  ])("a press %s closes it: %s", (_where, target, closes) => {
    render(<Harness />);
    fireEvent.pointerDown(target());
    expect(sheet() === null).toBe(closes);
  });

  it("stays open on presses inside a dialog", () => {
    render(<Harness />);
    fireEvent.click(screen.getByRole("button", { name: "Open" }));
    fireEvent.pointerDown(screen.getByRole("button", { name: "Inside" }));
    expect(sheet()).not.toBeNull();
  });

  it("floats under the header's icon group on wide windows", () => {
    window.innerWidth = 1280;
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
      this: HTMLElement,
    ) {
      return (
        this.tagName === "HEADER" ? { left: 0, bottom: 56 } : { left: 240, bottom: 48 }
      ) as DOMRect;
    });
    render(<Harness />);
    const panel = sheet()!;
    expect(panel.style.left).toBe("240px");
    expect(panel.style.top).toBe("64px");
    expect(panel.style.width).toBe("380px");
  });
});
