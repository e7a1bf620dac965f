import { SessionFlight } from "./SessionFlight";
import { useReducedMotion } from "./useReducedMotion";
import { seasonOfThisRun } from "./useSeason";
import { useSessionsDone } from "./useSessionsDone";

// The seasonal flight out of the fire button, sent by each session that ends. Drawn only
// once the host's count is known, so that count is where it starts.
export function FireButtonFlight() {
  const sessionsDone = useSessionsDone();
  const reducedMotion = useReducedMotion();
  if (sessionsDone === null) return null;
  return (
    <SessionFlight
      season={seasonOfThisRun()}
      reducedMotion={reducedMotion}
      sessionEnds={sessionsDone}
    />
  );
}
