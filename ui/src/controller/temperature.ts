// Temperatures as the controller screen shows and takes them. The rig works in whole °F;
// °C exists only on screen (half degrees) and as typed input.

import {
  celsiusToFahrenheit,
  fahrenheitToCelsiusHalf,
  type TempUnit,
} from "../curve/temperatureUnits";

export { celsiusToFahrenheit, fahrenheitToCelsiusHalf, unitMark } from "../curve/temperatureUnits";
export type Unit = TempUnit;

export const TARGET_MIN_F = 300;
export const TARGET_MAX_F = 650;
// The °F limits in °C, rounded inwards (148.9 → 149, 343.3 → 343).
export const TARGET_MIN_C = 149;
export const TARGET_MAX_C = 343;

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
