import { useEffect, useState } from "react";
import type { AlertsState } from "../alerts/alertsState";
import { invoke, listen } from "../host/bridge";

// The finished-sessions count the host publishes with "alerts:state", or null until it is
// known (so the count stored from earlier runs is not taken for sessions ending now).
export function useSessionsDone(): number | null {
  const [count, setCount] = useState<number | null>(null);
  useEffect(() => {
    // Listen first, then ask, so no change falls between the two; an event heard before the
    // answer is newer than it.
    let heard = false;
    let live = true;
    const stop = listen("alerts:state", (s) => {
      heard = true;
      setCount(s.sessionsDone);
    });
    invoke<AlertsState>("alerts_get_state").then(
      (s) => {
        if (live && !heard) setCount(s.sessionsDone);
      },
      () => undefined,
    );
    return () => {
      live = false;
      stop();
    };
  }, []);
  return count;
}
