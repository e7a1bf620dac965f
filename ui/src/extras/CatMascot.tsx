import { useEffect, useLayoutEffect, useRef } from "react";
import catPlain from "../../assets/extras/cat-plain.png";
import catSanta from "../../assets/extras/cat-santa.png";
import catWitch from "../../assets/extras/cat-witch.png";
import { CAT_FRAMES, CatMascotMachine, browserCatClock, type CatView } from "./catMascot";
import { onDecorTick } from "./decorClock";
import { sleepFrameAt, zMarkPose } from "./decorMotion";
import styles from "./CatMascot.module.css";

const SHEETS = { plain: catPlain, witch: catWitch, santa: catSanta };
const FRAME_W = 32;

export interface CatMascotProps {
  // Identifies the active entry; a change sends the cat to the next new `targetX`.
  activeEntry: string;
  // Centre of the active entry along the bar, in px from the bar's left edge; a change
  // without a new entry (the bar resized) re-measures.
  targetX: number | null;
  hidden: boolean;
  reducedMotion: boolean;
  hat: keyof typeof SHEETS;
}

// The cat that sleeps on the navigation bar and walks to the chosen entry. Place it inside
// the bar (a positioned element); it stands on the bar's top edge. The machine's changes
// go straight to the element's style: no React render per display frame; while it sleeps
// only the shared decoration clock moves it.
export function CatMascot({ activeEntry, targetX, hidden, reducedMotion, hat }: CatMascotProps) {
  const element = useRef<HTMLDivElement>(null);
  const machine = useRef<CatMascotMachine | null>(null);
  const lastEntry = useRef<string | null>(null);
  const lastTarget = useRef<number | null>(null);
  const moving = useRef(false);

  useLayoutEffect(() => {
    if (hidden) return;
    const draw = (view: CatView) => {
      const el = element.current;
      if (!el) return;
      el.style.transform = `translateX(${Math.round((view.x ?? 0) - FRAME_W / 2)}px)`;
      el.style.backgroundPositionX = `${-CAT_FRAMES.indexOf(view.frame) * FRAME_W}px`;
      el.dataset.state = view.state;
      el.style.visibility = view.x === null ? "hidden" : "visible";
    };
    const cat = new CatMascotMachine(browserCatClock, draw);
    machine.current = cat;
    lastEntry.current = null;
    lastTarget.current = null;
    draw(cat.current());
    return () => {
      cat.dispose();
      machine.current = null;
    };
  }, [hidden]);

  useEffect(() => {
    machine.current?.setReducedMotion(reducedMotion);
  }, [reducedMotion, hidden]);

  // Asleep, it breathes and the z marks rise on the shared slow clock (no per-frame work).
  useEffect(() => {
    if (hidden || reducedMotion) return;
    let shown = "";
    return onDecorTick((seconds) => {
      const el = element.current;
      if (!el || el.dataset.state !== "sleep") return void (shown = "");
      // Everything moves only when the frame changes: one repaint per 0.9 s.
      const frame = sleepFrameAt(seconds);
      if (frame === shown) return;
      shown = frame;
      el.style.backgroundPositionX = `${-CAT_FRAMES.indexOf(frame) * FRAME_W}px`;
      el.querySelectorAll<HTMLElement>("[data-z]").forEach((z, i) => {
        const pose = zMarkPose(i, seconds);
        z.style.transform = `translate(${pose.dx}px, ${pose.dy}px)`;
        z.style.opacity = String(pose.opacity);
      });
    });
  }, [hidden, reducedMotion]);

  // A new entry sends the cat there once its centre has been measured: the render that
  // brings the new entry may still carry the old entry's centre. A new centre for the same
  // entry is a resize.
  useEffect(() => {
    const cat = machine.current;
    if (!cat) return;
    if (lastEntry.current !== activeEntry) moving.current = true;
    lastEntry.current = activeEntry;
    if (targetX === null || targetX === lastTarget.current) return;
    const first = lastTarget.current === null;
    lastTarget.current = targetX;
    if (moving.current || first) cat.moveTo(targetX);
    else cat.remeasure(targetX);
    moving.current = false;
  }, [activeEntry, targetX, hidden]);

  if (hidden) return null;
  return (
    <div className={styles.perch}>
      <div
        ref={element}
        role="img"
        aria-label="Cat mascot"
        className={styles.cat}
        data-reduced={reducedMotion ? "" : undefined}
        style={{ backgroundImage: `url(${SHEETS[hat]})` }}
        onPointerDown={() => machine.current?.poke()}
      >
        <span className={styles.z} data-z="">
          z
        </span>
        <span className={styles.z} data-z="">
          z
        </span>
        <span className={styles.z} data-z="">
          z
        </span>
      </div>
    </div>
  );
}
