import pumpkins from "../../assets/extras/pumpkins.png";
import reindeer from "../../assets/extras/reindeer.png";
import snowman from "../../assets/extras/snowman.png";
import { useEffect, useRef } from "react";
import { onDecorTick } from "./decorClock";
import { REINDEER_LOOP, SNOWMAN_LOOP, loopFrameAt, type FrameLoop } from "./frameLoops";
import type { SeasonFlags } from "./season";
import styles from "./NavDecorations.module.css";

export interface NavDecorationsProps {
  season: SeasonFlags;
  hidden: boolean; // the bar is hidden: nothing is drawn
  narrow: boolean; // the reindeer stands on the hide toggle instead (see ToggleReindeer)
  reducedMotion: boolean;
}

// What stands on the navigation bar: three pumpkins at Halloween; at Christmas a snow
// bank behind the bar with a snowman and a reindeer, and a dusting of snow on the bar.
// Place it inside the bar (a positioned element).
export function NavDecorations({ season, hidden, narrow, reducedMotion }: NavDecorationsProps) {
  if (hidden || (!season.halloween && !season.christmas)) return null;
  return (
    <div className={styles.decor} aria-hidden="true">
      {season.halloween && (
        <img className={styles.pumpkins} src={pumpkins} alt="" data-pumpkins="" />
      )}
      {season.christmas && (
        <>
          <div className={styles.bank} data-narrow={narrow ? "" : undefined} />
          <div className={styles.dusting} />
          <LoopSprite
            name="trovik-snowman"
            sheet={snowman}
            width={18}
            height={24}
            loop={SNOWMAN_LOOP}
            still={reducedMotion}
            className={styles.snowman}
          />
          {!narrow && <Reindeer still={reducedMotion} className={styles.reindeer} />}
        </>
      )}
    </div>
  );
}

export interface ToggleReindeerProps {
  christmas: boolean;
  narrow: boolean;
  reducedMotion: boolean;
}

// On narrow windows at Christmas the reindeer stands on the bar's hide toggle. Place it
// inside the toggle (a positioned element).
export function ToggleReindeer({ christmas, narrow, reducedMotion }: ToggleReindeerProps) {
  if (!christmas || !narrow) return null;
  return (
    <span aria-hidden="true">
      <Reindeer still={reducedMotion} className={styles.onToggle} />
    </span>
  );
}

function Reindeer({ still, className }: { still: boolean; className: string }) {
  return (
    <LoopSprite
      name="trovik-reindeer"
      sheet={reindeer}
      width={24}
      height={22}
      loop={REINDEER_LOOP}
      still={still}
      className={className}
    />
  );
}

interface LoopSpriteProps {
  name: string;
  sheet: string;
  width: number;
  height: number;
  loop: FrameLoop;
  still: boolean;
  className: string;
}

// A sprite stepping through its frame loop on the shared decoration clock.
function LoopSprite({ name, sheet, width, height, loop, still, className }: LoopSpriteProps) {
  const el = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (still) return;
    return onDecorTick((seconds) => {
      if (el.current)
        el.current.style.backgroundPositionX = `${-loopFrameAt(loop, seconds) * width}px`;
    });
  }, [still, loop, width]);
  return (
    <span
      ref={el}
      className={`${styles.sprite} ${className}`}
      data-sprite={name}
      data-still={still ? "" : undefined}
      style={{ width, height, backgroundImage: `url(${sheet})` }}
    />
  );
}
