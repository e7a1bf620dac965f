// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { DiagnosticsRows } from "./DiagnosticsRows";

afterEach(cleanup);

const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;
const status = () => screen.getByRole("status").textContent;

type Answer = () => Promise<{ path: string } | null>;

async function pressSave(answer: Answer) {
  let given: Promise<unknown> = Promise.resolve();
  const onSave = vi.fn(() => {
    const p = answer();
    given = p;
    return p;
  });
  const onOpenLogFolder = vi.fn(() => Promise.resolve(null));
  render(<DiagnosticsRows onSave={onSave} onOpenLogFolder={onOpenLogFolder} />);
  await act(async () => {
    fireEvent.click(button("Save diagnostics…"));
    await given.catch(() => undefined);
  });
  return { onSave, onOpenLogFolder };
}

describe("DiagnosticsRows", () => {
  it.each([
    [
      "the path it was saved to",
      () => Promise.resolve({ path: "/home/u/d.json" }),
      "Saved to /home/u/d.json",
    ],
    ["nothing after a cancelled dialog", () => Promise.resolve(null), ""],
    [
      "the host's sentence when the file could not be written",
      () => Promise.reject(new Error("Could not save the diagnostics to /ro/d.json.")),
      "Could not save the diagnostics to /ro/d.json.",
    ],
  ])("shows %s", async (_, answer, shown) => {
    const { onSave } = await pressSave(answer);
    expect(onSave).toHaveBeenCalledTimes(1);
    expect(status()).toBe(shown);
    expect(button("Save diagnostics…").disabled).toBe(false);
  });

  it("opens the log folder through the host", async () => {
    const { onOpenLogFolder } = await pressSave(() => Promise.resolve(null));
    fireEvent.click(button("Open the log folder"));
    expect(onOpenLogFolder).toHaveBeenCalledTimes(1);
  });

  it("takes no second save while the dialog is open", () => {
    const onSave = vi.fn(() => new Promise<null>(() => undefined));
    render(<DiagnosticsRows onSave={onSave} onOpenLogFolder={vi.fn()} />);
    fireEvent.click(button("Save diagnostics…"));
    expect(button("Save diagnostics…").disabled).toBe(true);
    fireEvent.click(button("Save diagnostics…"));
    expect(onSave).toHaveBeenCalledTimes(1);
  });
});
