// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShareProgress } from "../contract/controller";

const host = vi.hoisted(() => ({
  progress: null as ((p: ShareProgress) => void) | null,
}));
vi.mock("../host/bridge", () => ({
  invoke: vi.fn(() => Promise.resolve([])),
  listen: (_: string, fn: (p: ShareProgress) => void) => {
    host.progress = fn;
    return () => (host.progress = null);
  },
}));

import { ShareProfilesDialog } from "./ShareProfilesDialog";

afterEach(cleanup);

describe("ShareProfilesDialog", () => {
  it("keeps its tab and pasted text from one opening to the next", () => {
    const first = render(<ShareProfilesDialog onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole("tab", { name: "Import" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Paste code here" }), {
      target: { value: "abc" },
    });
    first.unmount();
    render(<ShareProfilesDialog onClose={vi.fn()} />);
    expect(screen.getByRole("tab", { name: "Import" }).getAttribute("aria-selected")).toBe("true");
    expect(
      (screen.getByRole("textbox", { name: "Paste code here" }) as HTMLInputElement).value,
    ).toBe("abc");
  });

  it('offers "Close", disabled while an import runs', () => {
    const onClose = vi.fn();
    render(<ShareProfilesDialog onClose={onClose} />);
    act(() => host.progress?.({ importing: true, finished: false, done: 0, total: 2, text: "" }));
    const close = screen.getByRole("button", { name: "Close" }) as HTMLButtonElement;
    expect(close.disabled).toBe(true);
    act(() => host.progress?.({ importing: false, finished: true, done: 2, total: 2, text: "" }));
    fireEvent.click(close);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});
