// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { ShareProgress, SharePreview } from "../contract/controller";
import { ShareProfilesDialogBody } from "./ShareProfilesDialogBody";
import { INITIAL_SHARE_DIALOG, type ShareDialogState } from "./shareDialog";

afterEach(cleanup);

const PREVIEW: SharePreview = {
  error: null,
  profiles: [
    { slot: 1, detail: "480°F · Steady · 30s" },
    { slot: 3, detail: "420°F · Descent · 45s" },
  ],
};

function Harness(props: {
  progress: ShareProgress | null;
  onImport: (code: string, targets: { slot: number; target: number }[]) => Promise<unknown>;
  preview: SharePreview;
}) {
  const [state, setState] = useState<ShareDialogState>({ ...INITIAL_SHARE_DIALOG, tab: "import" });
  return (
    <ShareProfilesDialogBody
      state={state}
      onState={setState}
      exportRows={[]}
      progress={props.progress}
      onGenerate={() => Promise.resolve("")}
      onPreview={() => Promise.resolve(props.preview)}
      onImport={props.onImport}
      onCopy={() => Promise.resolve()}
    />
  );
}

describe("ShareProfilesDialogBody import", () => {
  it("previews a code, lets a profile go to another slot and imports the ticked ones", async () => {
    const onImport = vi.fn(() => Promise.resolve(true));
    render(<Harness progress={null} onImport={onImport} preview={PREVIEW} />);
    const field = screen.getByLabelText("Paste code here");
    fireEvent.change(field, { target: { value: " CODE " } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview" })));
    expect(screen.getByText("Profiles found:")).toBeTruthy();
    // "Import" writes what was previewed, whatever the field holds since.
    fireEvent.change(field, { target: { value: "SOMETHING ELSE" } });
    const selects = screen.getAllByRole("combobox", { name: "Save to slot:" });
    fireEvent.change(selects[1], { target: { value: "5" } });
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(onImport).toHaveBeenCalledWith("CODE", [
      { slot: 1, target: 1 },
      { slot: 3, target: 5 },
    ]);
  });

  it("shows the decoder's message", async () => {
    render(
      <Harness
        progress={null}
        onImport={vi.fn(() => Promise.resolve(true))}
        preview={{ error: "Invalid code — check it was copied correctly", profiles: [] }}
      />,
    );
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview" })));
    expect(screen.getByRole("alert").textContent).toBe(
      "Invalid code — check it was copied correctly",
    );
  });

  it("shows why an import could not start", async () => {
    const onImport = vi.fn(() => Promise.reject(new Error("An import is already running.")));
    render(<Harness progress={null} onImport={onImport} preview={PREVIEW} />);
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Preview" })));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "Import" })));
    expect(screen.getByRole("alert").textContent).toBe("An import is already running.");
  });

  it.each([
    [
      { importing: true, finished: false, done: 1, total: 2, text: "Writing profile 5 temp..." },
      "Importing profiles1 / 2Writing profile 5 temp...",
    ],
    [{ importing: false, finished: true, done: 2, total: 2, text: "Done" }, "Done"],
  ])("progress %j reads %j", (progress, text) => {
    render(
      <Harness
        progress={progress}
        onImport={vi.fn(() => Promise.resolve(true))}
        preview={PREVIEW}
      />,
    );
    expect(screen.getByRole("status").textContent).toBe(text);
    expect(screen.queryByRole("button", { name: "Import" })).toBeNull();
  });
});
