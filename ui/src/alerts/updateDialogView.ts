import type { UpdateState } from "./alertsState";

export const MANUAL_UPDATE_NOTE =
  "Download the new .flatpak and install it the same way as before. Your settings carry over.";

export interface UpdateDialogView {
  primaryLabel: string;
  buttonsDisabled: boolean;
  // Escape and "Later" close the dialog only while nothing is downloading.
  closable: boolean;
  progressText: string | null;
  progressPercent: number;
  note: string | null;
}

// What the update dialog shows for the offer and its download.
export function updateDialogView(update: UpdateState): UpdateDialogView {
  const percent = Math.max(0, Math.min(100, Math.round(update.percent)));
  if (update.downloading) {
    return {
      primaryLabel: "Downloading…",
      buttonsDisabled: true,
      closable: false,
      progressText: `Downloading… ${percent}%`,
      progressPercent: percent,
      note: null,
    };
  }
  return {
    primaryLabel: update.manual ? "Download" : "Update",
    buttonsDisabled: false,
    closable: true,
    progressText: null,
    progressPercent: 0,
    note: update.manual ? MANUAL_UPDATE_NOTE : null,
  };
}
