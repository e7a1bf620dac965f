// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { LoadingOverlay } from "./LoadingOverlay";
import { ModalDialog } from "../primitives/ModalDialog";
import { Sheet, SHEET_TOGGLE_ATTR } from "../primitives/Sheet";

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
      <LoadingOverlay title="Loading profiles" bar={0} />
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

  it.each<[string, boolean, () => Element]>([
    ["inside the sheet", false, () => screen.getByRole("button", { name: "Open" })],
    ["on a sheet toggle", false, () => screen.getByRole("button", { name: "Settings" })],
    [
      "on the loading overlay",
      false,
      () => screen.getByRole("status", { name: "Loading profiles" }),
    ],
    ["elsewhere on the page", true, () => screen.getByRole("button", { name: "Elsewhere" })],
    ["on the page body", true, () => document.body],
  ])("a press %s closes it: %s", (_where, closes, target) => {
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

  it("moves with the header when only the window's height changes", () => {
    window.innerWidth = 1280;
    window.innerHeight = 800;
    let headerBottom = 56;
    vi.spyOn(HTMLElement.prototype, "getBoundingClientRect").mockImplementation(function (
      this: HTMLElement,
    ) {
      return (
        this.tagName === "HEADER" ? { left: 0, bottom: headerBottom } : { left: 240, bottom: 48 }
      ) as DOMRect;
    });
    render(<Harness />);
    expect(sheet()!.style.top).toBe("64px");
    // A short window draws the compact header.
    headerBottom = 44;
    act(() => {
      window.innerHeight = 480;
      window.dispatchEvent(new Event("resize"));
    });
    expect(sheet()!.style.top).toBe("52px");
  });
});
