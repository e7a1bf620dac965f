import { useEffect, useState } from "react";
import spider from "../../assets/extras/spider.png";
import { scheduleBats, type BatFlight } from "./batFlights";
import type { SeasonFlags } from "./season";
import { SkeletonVideo } from "./SkeletonVideo";
import { makeSnowflakes } from "./snowfall";
import styles from "./SeasonalDecorations.module.css";

export interface SeasonalDecorationsProps {
  season: SeasonFlags;
  reducedMotion: boolean;
}

// The window-wide seasonal layers: bats, the spider and the skeleton video at Halloween,
// falling snow at Christmas. They take no clicks. With reduced motion none of them shows.
export function SeasonalDecorations({ season, reducedMotion }: SeasonalDecorationsProps) {
  if (reducedMotion) return null;
  return (
    <>
      <div className={styles.layer} aria-hidden="true">
        {season.halloween && (
          <>
            <Bats />
            <Spider />
          </>
        )}
        {season.christmas && <Snowfall />}
      </div>
      {/* Outside the layer: its blend must reach the page under it. */}
      {season.halloween && <SkeletonVideo />}
    </>
  );
}

function Bats() {
  const [flights, setFlights] = useState<BatFlight[]>([]);
  useEffect(
    () =>
      scheduleBats(
        Math.random,
        (flight) => setFlights((all) => [...all, flight]),
        (id) => setFlights((all) => all.filter((f) => f.id !== id)),
      ),
    [],
  );
  return flights.map((f) => (
    <span
      key={f.id}
      className={`${styles.bat} ${f.direction === "ltr" ? styles.ltr : styles.rtl}`}
      style={{ top: f.topPx }}
      data-bat=""
    >
      🦇
    </span>
  ));
}

function Spider() {
  return (
    <div className={styles.spiderSway}>
      <div className={styles.spiderDrop}>
        <span className={styles.thread} />
        <img className={styles.spider} src={spider} alt="" />
      </div>
    </div>
  );
}

function Snowfall() {
  const [flakes] = useState(() => makeSnowflakes(Math.random));
  return flakes.map((f, i) => (
    <span
      key={i}
      className={styles.flake}
      data-flake=""
      style={{
        left: `${f.leftPercent}%`,
        width: f.sizePx,
        height: f.sizePx,
        opacity: f.opacity,
        animationDuration: `${f.fallS}s`,
        animationDelay: `${f.delayS}s`,
      }}
    />
  ));
}
