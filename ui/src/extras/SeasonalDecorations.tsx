import { useEffect, useRef, useState } from "react";
import spider from "../../assets/extras/spider.png";
import { BatSchedule, batPosition, pinnedFirstBatMs, type BatFlight } from "./batFlights";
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

// The bats in the air, moved on the clock's half ticks while one flies (smoother than the
// whole ticks, and every other step lands with the rest of the decorations' changes).
function Bats() {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const schedule = new BatSchedule(Math.random, pinnedFirstBatMs(window.location.search));
    const shown = new Map<number, HTMLSpanElement>();
    const draw = (flights: readonly BatFlight[], seconds: number) => {
      const ids = new Set(flights.map((f) => f.id));
      shown.forEach((node, id) => ids.has(id) || (node.remove(), shown.delete(id)));
      for (const f of flights) {
        const node = shown.get(f.id) ?? addBat(box.current, f);
        if (!node) continue;
        shown.set(f.id, node);
        const { x, y } = batPosition(f, seconds, window.innerWidth);
        const flip = f.direction === "rtl" ? " scaleX(-1)" : "";
        node.style.transform = `translate(${x}px, ${y}px)${flip}`;
      }
    };
    // Whole ticks always (they send the bats off); half ticks too while one flies. A whole
    // tick is also a half tick: its time is drawn once.
    let half: (() => void) | null = null;
    let drawnAt = -1;
    const onTick = (seconds: number) => {
      if (seconds === drawnAt) return;
      drawnAt = seconds;
      const flights = schedule.at(seconds);
      draw(flights, seconds);
      if (flights.length > 0 && !half) {
        half = () => {}; // the subscription below calls back at once
        half = onDecorTick(onTick, "half");
      } else if (flights.length === 0 && half) {
        half();
        half = null;
      }
    };
    const stop = onDecorTick(onTick);
    return () => {
      stop();
      half?.();
      shown.forEach((node) => node.remove());
    };
  }, []);
  return <div ref={box} />;
}

function addBat(box: HTMLElement | null, flight: BatFlight): HTMLSpanElement | null {
  if (!box) return null;
  const node = document.createElement("span");
  node.className = styles.bat;
  node.style.top = `${flight.topPx}px`;
  node.dataset.bat = "";
  node.textContent = "🦇";
  box.append(node);
  return node;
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
