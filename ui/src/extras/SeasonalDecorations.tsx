import { useEffect, useRef, useState } from "react";
import spider from "../../assets/extras/spider.png";
import { BAT_CROSSING_MS, scheduleBats, type BatFlight } from "./batFlights";
import { onDecorTick } from "./decorClock";
import { flakeTopPx, spiderPose } from "./decorMotion";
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

const BAT_STEP_MS = 250; // a crossing bat moves 4 times a second (each step repaints the window)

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
  return flights.map((f) => <Bat key={f.id} flight={f} />);
}

// One bat crossing the window, stepped by a timer of its own while it flies.
function Bat({ flight }: { flight: BatFlight }) {
  const el = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    const start = Date.now();
    const step = () => {
      const p = Math.min((Date.now() - start) / BAT_CROSSING_MS, 1);
      const along = flight.direction === "ltr" ? p : 1 - p;
      const x = -40 + along * (window.innerWidth + 80);
      const y = Math.round(12 * Math.sin(p * Math.PI * 6));
      const flip = flight.direction === "rtl" ? " scaleX(-1)" : "";
      if (el.current) el.current.style.transform = `translate(${Math.round(x)}px, ${y}px)${flip}`;
    };
    step();
    const timer = setInterval(step, BAT_STEP_MS);
    return () => clearInterval(timer);
  }, [flight]);
  return (
    <span ref={el} className={styles.bat} style={{ top: flight.topPx }} data-bat="">
      🦇
    </span>
  );
}

function Spider() {
  const sway = useRef<HTMLDivElement>(null);
  const drop = useRef<HTMLDivElement>(null);
  useEffect(
    () =>
      onDecorTick((seconds) => {
        const pose = spiderPose(seconds);
        if (sway.current) sway.current.style.transform = `rotate(${pose.angleDeg}deg)`;
        if (drop.current) drop.current.style.transform = `translateY(${pose.dropPx}px)`;
      }),
    [],
  );
  return (
    <div ref={sway} className={styles.spiderSway}>
      <div ref={drop} className={styles.spiderDrop}>
        <span className={styles.thread} />
        <img className={styles.spider} src={spider} alt="" />
      </div>
    </div>
  );
}

function Snowfall() {
  const [flakes] = useState(() => makeSnowflakes(Math.random));
  const nodes = useRef<(HTMLSpanElement | null)[]>([]);
  useEffect(
    () =>
      onDecorTick((seconds) => {
        const height = window.innerHeight;
        flakes.forEach((f, i) => {
          const node = nodes.current[i];
          if (node) node.style.transform = `translateY(${flakeTopPx(f, seconds, height)}px)`;
        });
      }),
    [flakes],
  );
  return flakes.map((f, i) => (
    <span
      key={i}
      ref={(node) => {
        nodes.current[i] = node;
      }}
      className={styles.flake}
      data-flake=""
      style={{ left: `${f.leftPercent}%`, width: f.sizePx, height: f.sizePx, opacity: f.opacity }}
    />
  ));
}
