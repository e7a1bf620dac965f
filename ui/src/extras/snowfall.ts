// The 34 snowflakes that fall over the window at Christmas. Each is one CSS animation;
// a negative delay starts it at a random point of its fall.

export const SNOWFLAKE_COUNT = 34;

export interface Snowflake {
  leftPercent: number;
  sizePx: number;
  opacity: number;
  fallS: number;
  delayS: number; // negative: already part way down at start
}

export function makeSnowflakes(random: () => number): Snowflake[] {
  return Array.from({ length: SNOWFLAKE_COUNT }, (_, i) => {
    const fallS = 7 + random() * 7;
    return {
      leftPercent: random() * 100,
      sizePx: (i + 1) % 5 === 0 ? 3 : 2,
      opacity: 0.45 + random() * 0.5,
      fallS,
      delayS: -random() * fallS,
    };
  });
}
