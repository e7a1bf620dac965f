import { useEffect, useMemo, useState } from "react";
import type { CurveKeeps } from "../contract/curveContract";
import { CurveEditor } from "../curve/CurveEditor";
import { curveHostCallbacks, loadCurveKeeps, type CurveInvoke } from "../curve/curveHostBindings";
import type { CurvePoint } from "../curve/curveRules";
import type { LockMap } from "../curve/lockMap";
import { invoke } from "../host/bridge";
import { shallowEqual, usePage } from "../host/store";

const curveInvoke: CurveInvoke = (name, args) => invoke(name, args ?? {});

// The curve editor of a Custom profile, created once the host's kept working curve and lock
// map have arrived.
export function CurveSlot() {
  const rig = usePage(
    (s) => ({
      profile: s.rig?.profile || 1,
      heating: s.rig?.heating ?? false,
      rigCurve: (s.rig?.customCurve as CurvePoint[] | undefined) ?? null,
      connectionKey: s.shell?.connectionKey ?? 0,
      unit: s.controller?.displayUnit ?? "F",
    }),
    shallowEqual,
  );
  const [keeps, setKeeps] = useState<CurveKeeps | null>(null);
  const [locks, setLocks] = useState<LockMap>({});
  useEffect(() => {
    void loadCurveKeeps(curveInvoke).then((k) => {
      setKeeps(k);
      setLocks(k.locks);
    });
  }, []);
  const callbacks = useMemo(() => curveHostCallbacks(curveInvoke, setLocks), []);
  if (!keeps) return null;
  return (
    <CurveEditor
      connectionKey={rig.connectionKey}
      profile={rig.profile}
      rigCurve={rig.rigCurve ?? []}
      unit={rig.unit}
      disabled={false}
      applyLocked={rig.heating}
      storedCurve={keeps.workingCurve}
      locks={locks}
      {...callbacks}
    />
  );
}
