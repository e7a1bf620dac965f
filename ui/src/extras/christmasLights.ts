// The string of lights under the header: where each bulb hangs, its colour, and its
// twinkle period and phase. Rebuilt whenever the header width changes.

export const BULB_COLOURS = ["#f0a93a", "#e8c074", "#d98c2a", "#f2b950"] as const;
export const BULB_SPACING = 40;
export const FIRST_BULB_X = 12;
export const WIRE_SAG = 5;

export interface Bulb {
  x: number;
  y: number; // how far down the bulb hangs
  colour: string;
  periodS: number; // twinkle cycle length
  offsetS: number; // how far into its cycle it starts
}

export function bulbCount(headerWidth: number): number {
  return Math.max(2, Math.floor((headerWidth - 24) / BULB_SPACING) + 1);
}

export function lightBulbs(headerWidth: number): Bulb[] {
  return Array.from({ length: bulbCount(headerWidth) }, (_, i) => ({
    x: FIRST_BULB_X + BULB_SPACING * i,
    y: i % 2 === 0 ? 3 : 6,
    colour: BULB_COLOURS[i % 4],
    periodS: 3.2 + ((37 * i) % 23) / 10,
    offsetS: ((53 * i) % 41) / 10,
  }));
}

// The wire as an SVG path through the bulbs, sagging WIRE_SAG px midway between each pair
// (a quadratic curve's middle lies halfway to its control point).
export function wirePath(bulbs: Bulb[]): string {
  if (bulbs.length === 0) return "";
  const parts = [`M${bulbs[0].x} ${bulbs[0].y}`];
  for (let i = 1; i < bulbs.length; i++) {
    const a = bulbs[i - 1];
    const b = bulbs[i];
    const cx = (a.x + b.x) / 2;
    const cy = (a.y + b.y) / 2 + 2 * WIRE_SAG;
    parts.push(`Q${cx} ${cy} ${b.x} ${b.y}`);
  }
  return parts.join(" ");
}
