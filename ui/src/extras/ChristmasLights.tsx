import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { lightBulbs, wirePath } from "./christmasLights";
import { onDecorTick } from "./decorClock";
import { bulbOpacity } from "./decorMotion";
import styles from "./ChristmasLights.module.css";

export interface ChristmasLightsProps {
  reducedMotion: boolean;
}

// The string of lights under the header. Place it inside the header (a positioned
// element): it spans the header's width and is rebuilt when that width changes. Bulbs
// twinkle on the shared decoration clock; with reduced motion they stay lit.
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
  const nodes = useRef<(SVGRectElement | null)[]>([]);
  useEffect(() => {
    if (reducedMotion) return;
    const twinkling = lightBulbs(width);
    return onDecorTick((seconds) =>
      twinkling.forEach((b, i) =>
        nodes.current[i]?.setAttribute("opacity", String(bulbOpacity(b, seconds))),
      ),
    );
  }, [width, reducedMotion]);
  return (
    <div ref={box} className={styles.string} aria-hidden="true">
      <svg className={styles.svg} width={width} height={14}>
        <path className={styles.wire} d={wirePath(bulbs)} />
        {bulbs.map((b, i) => (
          <rect
            key={i}
            ref={(node) => {
              nodes.current[i] = node;
            }}
            data-bulb=""
            data-period={b.periodS}
            data-offset={b.offsetS}
            x={b.x - 2}
            y={b.y}
            width={4}
            height={5}
            rx={1.5}
            fill={b.colour}
            opacity={1}
          />
        ))}
      </svg>
    </div>
  );
}
