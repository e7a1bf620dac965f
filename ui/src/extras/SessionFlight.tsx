import { useEffect, useRef, useState } from "react";
import gift from "../../assets/extras/gift.png";
import type { SeasonFlags } from "./season";
import { sessionFlightFor, type SessionFlight as Flight } from "./sessionFlight";
import styles from "./SessionFlight.module.css";

export interface SessionFlightProps {
  season: SeasonFlags;
  reducedMotion: boolean;
  // How many sessions have ended; each rise sends one flight (the first value sends none).
  sessionEnds: number;
}

// A bat (Halloween) or gift (Christmas) flying up and out of the fire button when a
// session ends. Place it inside the fire button's positioned container.
export function SessionFlight({ season, reducedMotion, sessionEnds }: SessionFlightProps) {
  const [flights, setFlights] = useState<(Flight & { id: number })[]>([]);
  const seen = useRef(sessionEnds);
  const timers = useRef(new Set<ReturnType<typeof setTimeout>>());
  useEffect(() => {
    const pending = timers.current;
    return () => pending.forEach(clearTimeout);
  }, []);
  useEffect(() => {
    const rose = sessionEnds > seen.current;
    seen.current = sessionEnds;
    const flight = rose ? sessionFlightFor(season, reducedMotion) : null;
    if (!flight) return;
    const id = sessionEnds;
    setFlights((all) => [...all, { ...flight, id }]);
    // Each flight ends on its own timer, so a second one right after does not strand it.
    const timer = setTimeout(() => {
      timers.current.delete(timer);
      setFlights((all) => all.filter((f) => f.id !== id));
    }, flight.durationMs);
    timers.current.add(timer);
  }, [sessionEnds, season, reducedMotion]);
  return flights.map((f) =>
    f.kind === "bat" ? (
      <span
        key={f.id}
        className={`${styles.flight} ${styles.bat}`}
        data-flight="bat"
        aria-hidden="true"
      >
        🦇
      </span>
    ) : (
      <img
        key={f.id}
        className={`${styles.flight} ${styles.gift}`}
        src={gift}
        alt=""
        data-flight="gift"
      />
    ),
  );
}
