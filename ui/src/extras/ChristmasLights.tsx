import { useLayoutEffect, useRef, useState } from "react";
import { lightBulbs, wirePath } from "./christmasLights";
import styles from "./ChristmasLights.module.css";

export interface ChristmasLightsProps {
  reducedMotion: boolean;
}

// The string of lights under the header. Place it inside the header (a positioned
// element): it spans the header's width and is rebuilt when that width changes. Bulbs
// twinkle by CSS; with reduced motion they stay lit.
export function ChristmasLights({ reducedMotion }: ChristmasLightsProps) {
  const box = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = box.current;
    if (!el) return;
    const measure = () => setWidth(Math.round(el.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  const bulbs = lightBulbs(width);
  return (
    <div ref={box} className={styles.string} aria-hidden="true">
      <svg className={styles.svg} width={width} height={14}>
        <path className={styles.wire} d={wirePath(bulbs)} />
        {bulbs.map((b, i) => (
          <rect
            key={i}
            data-bulb=""
            className={reducedMotion ? styles.bulb : `${styles.bulb} ${styles.twinkle}`}
            x={b.x - 2}
            y={b.y}
            width={4}
            height={5}
            rx={1.5}
            fill={b.colour}
            style={
              reducedMotion
                ? undefined
                : { animationDuration: `${b.periodS}s`, animationDelay: `${-b.offsetS}s` }
            }
          />
        ))}
      </svg>
    </div>
  );
}
