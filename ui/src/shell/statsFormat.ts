const HEAT_MODE_NAMES: Record<number, string> = {
  161: "Steady",
  177: "Ascent",
  193: "Descent",
  209: "Valley",
  225: "Hill",
  241: "Custom",
};

// A heat-mode code by its name; codes the rig may report but no mode has, as the number.
export function heatModeLabel(code: number): string {
  return HEAT_MODE_NAMES[code] ?? String(code);
}

// Total heating time as hours, minutes and seconds: 11045 → "3h 4m 5s".
export function formatTotalTime(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m ${s % 60}s`;
}
