// The tint of what belongs to a profile: its fill and the text drawn on it.
export interface ProfileColor {
  fill: string;
  text: string;
}

const PROFILE_COLORS: ProfileColor[] = [
  { fill: "#a855f7", text: "#ffffff" },
  { fill: "#3b82f6", text: "#ffffff" },
  { fill: "#06b6d4", text: "#ffffff" },
  { fill: "#f97316", text: "#ffffff" },
  { fill: "#ffffff", text: "#1a1a2e" },
];
const FALLBACK: ProfileColor = { fill: "#ff6b35", text: "#ffffff" };

export function profileColor(slot: number): ProfileColor {
  return PROFILE_COLORS[slot - 1] ?? FALLBACK;
}

// A light fill (slot 5) needs an outline ring to stay visible.
export function isLight(color: ProfileColor): boolean {
  return color.text !== "#ffffff";
}
