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

import * as bridge from "../host/bridge";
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

  it("offers Import again once the host clears a finished import for a new preview", async () => {
    render(<ShareProfilesDialog onClose={vi.fn()} />);
    fireEvent.click(screen.getByRole("tab", { name: "Import" }));
    act(() =>
      host.progress?.({ importing: false, finished: true, done: 2, total: 2, text: "Done" }),
    );
    const invoke = vi.mocked(bridge.invoke);
    invoke.mockImplementation((name) =>
      Promise.resolve(
        name === "share_preview"
          ? { error: null, profiles: [{ slot: 1, detail: "480°F · Steady · 30s" }] }
          : [],
      ),
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview" })));
    expect(screen.queryByRole("button", { name: "Import" })).toBeNull();
    act(() => host.progress?.({ importing: false, finished: false, done: 0, total: 0, text: "" }));
    expect(screen.getByRole("button", { name: "Import" })).toBeTruthy();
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
