export const BATTERY_GREEN = "#22c55e";
export const BATTERY_RED = "#ef4444";
export const BATTERY_ORANGE = "#f97316";

// The colour of the header's battery text.
export function batteryColor(percent: number, charging: boolean): string {
  if (charging) return BATTERY_GREEN;
  if (percent <= 15) return BATTERY_RED;
  if (percent <= 33) return BATTERY_ORANGE;
  return BATTERY_GREEN;
}
