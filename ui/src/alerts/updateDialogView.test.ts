import { describe, expect, it } from "vitest";
import type { UpdateState } from "./alertsState";
import { MANUAL_UPDATE_NOTE, updateDialogView } from "./updateDialogView";

const offer: UpdateState = {
  versionName: "1.5.0",
  changelog: "Faster.",
  downloadAddress: "desktop",
  manual: false,
  downloading: false,
  percent: 0,
};

describe("updateDialogView", () => {
  it("offers Update in place and Download with the .flatpak note by hand", () => {
    expect(updateDialogView(offer)).toMatchObject({
      primaryLabel: "Update",
      buttonsDisabled: false,
      closable: true,
      progressText: null,
      note: null,
    });
    expect(updateDialogView({ ...offer, manual: true })).toMatchObject({
      primaryLabel: "Download",
      note: MANUAL_UPDATE_NOTE,
    });
  });

  it("locks the dialog while downloading and shows the rounded percentage", () => {
    expect(updateDialogView({ ...offer, downloading: true, percent: 42.6 })).toEqual({
      primaryLabel: "Downloading…",
      buttonsDisabled: true,
      closable: false,
      progressText: "Downloading… 43%",
      progressPercent: 43,
      note: null,
    });
    expect(updateDialogView({ ...offer, downloading: true, percent: 0 }).progressText).toBe(
      "Downloading… 0%",
    );
  });
});
