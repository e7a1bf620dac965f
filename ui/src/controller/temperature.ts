// Temperatures as the controller screen shows and takes them. The rig works in whole °F;
// °C exists only on screen (half degrees) and as typed input.

export type Unit = "F" | "C";

export const TARGET_MIN_F = 300;
export const TARGET_MAX_F = 650;
// The °F limits in °C, rounded inwards (148.9 → 149, 343.3 → 343).
export const TARGET_MIN_C = 149;
export const TARGET_MAX_C = 343;

// Halves round upwards, as the rig link's own conversions do.
function roundHalfUp(x: number): number {
  return Math.floor(x + 0.5);
}

// c × 9 / 5 + 32 to the nearest whole °F.
export function celsiusToFahrenheit(c: number): number {
  return roundHalfUp((c * 9) / 5 + 32);
}

// (f − 32) × 5 / 9 to the nearest half degree.
export function fahrenheitToCelsiusHalf(f: number): number {
  return roundHalfUp(((f - 32) * 10) / 9) / 2;
}

export function clamp(v: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, v));
}

// A °F temperature in the display unit: whole °F, or °C to the half degree.
export function toDisplay(tempF: number, unit: Unit): number {
  return unit === "F" ? tempF : fahrenheitToCelsiusHalf(tempF);
}

// A display-unit value back in whole °F.
export function toFahrenheit(value: number, unit: Unit): number {
  return unit === "F" ? Math.round(value) : celsiusToFahrenheit(value);
}

export function formatDisplay(tempF: number, unit: Unit): string {
  return String(toDisplay(tempF, unit));
}

export function unitMark(unit: Unit): string {
  return unit === "F" ? "°F" : "°C";
}
