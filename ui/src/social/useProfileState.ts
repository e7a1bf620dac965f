import { useEffect, useState } from "react";
import type { ProfileState } from "../contract/friends";
import type { ProfileHost } from "./profileHost";

// The profile pane's state from the host: listens first, then asks, so no change falls
// between the two; loads the lists and the name request once shown.
export function useProfileState(host: ProfileHost): ProfileState | null {
  const [state, setState] = useState<ProfileState | null>(null);
  useEffect(() => {
    let heard = false;
    const stop = host.onState((s) => {
      heard = true;
      setState(s);
    });
    host.getState().then(
      (s) => {
        if (!heard) setState(s);
      },
      () => undefined,
    );
    host.load();
    return stop;
  }, [host]);
  return state;
}
