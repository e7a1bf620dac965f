import { useRef, type CSSProperties, type ReactNode } from "react";
import styles from "./FireControl.module.css";
import { NO_SESSION, filledShare, nextRingTotal, type RingTotal } from "./countdownRing";
import { profileColor } from "./profileColors";

const RADIUS = 96;
const CIRCUMFERENCE = 2 * Math.PI * RADIUS;

// The thin ring around the fire control that fills clockwise from the top while heating.
export function CountdownRing({ heating, countdown, profile }: CountdownRingProps) {
  const ring = useRef<RingTotal>(NO_SESSION);
  ring.current = nextRingTotal(ring.current, heating, countdown);
  if (!heating) return null;
  const share = filledShare(ring.current);
  return (
    <svg className={styles.ring} viewBox="0 0 200 200" aria-hidden="true">
      <circle className={styles.track} cx="100" cy="100" r={RADIUS} fill="none" strokeWidth="4" />
      <circle
        className={styles.fill}
        cx="100"
        cy="100"
        r={RADIUS}
        fill="none"
        stroke={profileColor(profile).fill}
        strokeWidth="4"
        strokeDasharray={CIRCUMFERENCE}
        strokeDashoffset={CIRCUMFERENCE * (1 - share)}
      />
    </svg>
  );
}

export interface CountdownRingProps {
  heating: boolean;
  countdown: number;
  profile: number;
}

export interface FireControlProps extends CountdownRingProps {
  canAddTime: boolean;
  // Drawn over the button in its positioned box (the seasonal flight at a session's end).
  flight?: ReactNode;
  onFire(): void;
  onAddTime(): void;
  onStop(): void;
}

// "Fire" in the profile's colours while idle; "+10" over a red "Stop" while heating.
export function FireControl(props: FireControlProps) {
  const { heating, profile, canAddTime, onFire, onAddTime, onStop } = props;
  const color = profileColor(profile);
  const style = { "--fire-fill": color.fill, "--fire-text": color.text } as CSSProperties;
  return (
    <div className={styles.wrap}>
      <CountdownRing {...props} />
      {heating ? (
        <div className={styles.split}>
          {canAddTime ? (
            <button type="button" className={styles.add} onClick={onAddTime}>
              +10
            </button>
          ) : (
            <span />
          )}
          <button type="button" className={styles.stop} onClick={onStop}>
            Stop
          </button>
        </div>
      ) : (
        <button type="button" className={styles.fire} style={style} onClick={onFire}>
          Fire
        </button>
      )}
      {props.flight}
    </div>
  );
}

// "{n}s remaining" while heating with a countdown, otherwise empty.
export function CountdownLine({ heating, countdown }: { heating: boolean; countdown: number }) {
  return (
    <p className={styles.countdown} role="status">
      {heating && countdown > 0 ? `${countdown}s remaining` : ""}
    </p>
  );
}
