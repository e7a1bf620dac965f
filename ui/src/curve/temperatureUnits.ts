// Temperatures as the user sees and types them: whole °F, or °C to the half degree.

export type TempUnit = "F" | "C";

export function unitMark(unit: TempUnit): string {
  return unit === "C" ? "°C" : "°F";
}

// (F − 32) × 5 / 9 to the nearest half degree, halves upwards; for display only.
export function fahrenheitToCelsiusHalf(tempF: number): number {
  return Math.floor(((tempF - 32) * 20 + 9) / 18) / 2;
}

// C × 9 / 5 + 32 to the nearest whole degree, halves upwards. Typed °C may have decimals; the
// tiny allowance keeps values like 0.5 × 9 / 5 from rounding down through float error.
export function celsiusToFahrenheit(tempC: number): number {
  return Math.floor((tempC * 9 + 160) / 5 + 0.5 + 1e-9);
}

// The value shown for a °F temperature in the display unit, without the unit mark.
export function displayTemp(tempF: number, unit: TempUnit): string {
  return unit === "C" ? String(fahrenheitToCelsiusHalf(tempF)) : String(tempF);
}

const WHOLE_NUMBER = /^[+-]?\d+$/;
const DECIMAL_NUMBER = /^[+-]?(\d+([.,]\d*)?|[.,]\d+)$/;

// A typed temperature in °F: a whole number in °F, or a decimal number in °C with "," or "."
// converted to °F. Anything else is null (ignored).
export function parseTypedTemp(text: string, unit: TempUnit): number | null {
  const t = text.trim();
  if (unit === "F") return WHOLE_NUMBER.test(t) ? Number(t) : null;
  if (!DECIMAL_NUMBER.test(t)) return null;
  return celsiusToFahrenheit(Number(t.replace(",", ".")));
}

// A typed time: whole seconds, or null.
export function parseTypedTime(text: string): number | null {
  const t = text.trim();
  return WHOLE_NUMBER.test(t) ? Number(t) : null;
}
