// The Share profiles dialog's own state, kept by the page from one opening to the next.
import type { SharePreview } from "../contract/controller";

export interface ShareDialogState {
  tab: "export" | "import";
  ticked: boolean[]; // export slots 1–5
  code: string; // the generated code
  pasted: string;
  preview: SharePreview | null;
  previewed: string; // the code the preview was made from, which "Import" writes
  importTicked: Record<number, boolean>; // by the profile's own slot
  targets: Record<number, number>; // own slot → target slot
}

export const INITIAL_SHARE_DIALOG: ShareDialogState = {
  tab: "export",
  ticked: [true, true, true, true, true],
  code: "",
  pasted: "",
  preview: null,
  previewed: "",
  importTicked: {},
  targets: {},
};

// A fresh preview of `code` ticks every profile found, each going to its own slot.
export function withPreview(
  state: ShareDialogState,
  preview: SharePreview,
  code: string,
): ShareDialogState {
  const importTicked: Record<number, boolean> = {};
  const targets: Record<number, number> = {};
  for (const p of preview.profiles) {
    importTicked[p.slot] = true;
    targets[p.slot] = p.slot;
  }
  return { ...state, preview, previewed: code, importTicked, targets };
}

// The {slot, target} pairs of the ticked profiles, in the order found.
export function importTargets(state: ShareDialogState): { slot: number; target: number }[] {
  return (state.preview?.profiles ?? [])
    .filter((p) => state.importTicked[p.slot])
    .map((p) => ({ slot: p.slot, target: state.targets[p.slot] ?? p.slot }));
}
