import type { SeasonFlags } from "./season";

// What flies up and out of the fire button when a session ends: a bat at Halloween
// (1.8 s), a gift at Christmas (1.6 s), nothing otherwise or with reduced motion.

export interface SessionFlight {
  kind: "bat" | "gift";
  durationMs: number;
}

export function sessionFlightFor(
  season: SeasonFlags,
  reducedMotion: boolean,
): SessionFlight | null {
  if (reducedMotion) return null;
  if (season.halloween) return { kind: "bat", durationMs: 1_800 };
  if (season.christmas) return { kind: "gift", durationMs: 1_600 };
  return null;
}
