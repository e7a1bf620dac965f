// The StatsSheet's tiles from the rig's lifetime statistics.

export interface RigStats {
  favoriteTempF: number;
  totalHeatingCycles: number;
  mostCyclesInADay: number;
  totalChargeCycles: number;
  favoriteHeatingProfile: number;
  favoriteHoldTime: number;
  totalTimeSeconds: number;
}

export interface StatTile {
  value: string;
  label: string;
}

const MODE_NAMES: Record<number, string> = {
  161: "Steady",
  177: "Ascent",
  193: "Descent",
  209: "Valley",
  225: "Hill",
  241: "Custom",
};

// 11045 → "3h 4m 5s".
export function formatHms(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds));
  return `${Math.floor(s / 3600)}h ${Math.floor((s % 3600) / 60)}m ${s % 60}s`;
}

export function statTiles(stats: RigStats, locale?: string): StatTile[] {
  return [
    { value: `${stats.favoriteTempF}°F`, label: "Favorite temp" },
    { value: stats.totalHeatingCycles.toLocaleString(locale), label: "Total cycles" },
    { value: String(stats.mostCyclesInADay), label: "Most in a day" },
    { value: String(stats.totalChargeCycles), label: "Charge cycles" },
    {
      value: MODE_NAMES[stats.favoriteHeatingProfile] ?? String(stats.favoriteHeatingProfile),
      label: "Favorite profile",
    },
    { value: `${stats.favoriteHoldTime}s`, label: "Favorite hold" },
    { value: formatHms(stats.totalTimeSeconds), label: "Total time" },
  ];
}
