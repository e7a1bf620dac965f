import { useEffect, useRef, useState } from "react";
import gift from "../../assets/extras/gift.png";
import type { SeasonFlags } from "./season";
import { sessionFlightFor, type SessionFlight as Flight } from "./sessionFlight";
import styles from "./SessionFlight.module.css";

export interface SessionFlightProps {
  season: SeasonFlags;
  reducedMotion: boolean;
  // How many sessions have ended; each increase sends one flight.
  sessionEnds: number;
}

// A bat (Halloween) or gift (Christmas) flying up and out of the fire button when a
// session ends. Place it inside the fire button's positioned container.
export function SessionFlight({ season, reducedMotion, sessionEnds }: SessionFlightProps) {
  const [flights, setFlights] = useState<(Flight & { id: number })[]>([]);
  const seen = useRef(sessionEnds);
  useEffect(() => {
    if (sessionEnds === seen.current) return;
    seen.current = sessionEnds;
    const flight = sessionFlightFor(season, reducedMotion);
    if (!flight) return;
    setFlights((all) => [...all, { ...flight, id: sessionEnds }]);
    const timer = setTimeout(
      () => setFlights((all) => all.filter((f) => f.id !== sessionEnds)),
      flight.durationMs,
    );
    return () => clearTimeout(timer);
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
