import { useEffect, useRef } from "react";
import type { ChooserState } from "./contract/contract";
import { invoke } from "./host/bridge";

const cancel = () => void invoke("chooser_cancel").catch(() => undefined);

// The modal list of rigs found by the scan; the host keeps the list and its status, this
// only draws it. Cancel, Escape or a click on the dimmed area end it without a rig.
export function DeviceChooser({ chooser }: { chooser: ChooserState }) {
  const box = useRef<HTMLDivElement>(null);
  useEffect(() => {
    box.current?.focus({ preventScroll: true });
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      cancel();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  return (
    <div
      className="chooser-backdrop"
      onPointerDown={(e) => {
        if (e.target === e.currentTarget) cancel();
      }}
    >
      <div
        className="chooser"
        role="dialog"
        aria-modal="true"
        aria-labelledby="chooser-title"
        tabIndex={-1}
        ref={box}
      >
        <h2 id="chooser-title">Available devices</h2>
        <p className="muted" role="status">
          {chooser.status}
        </p>
        <ul className="chooser-list">
          {chooser.devices.map((d) => (
            <li key={d.deviceId}>
              <button
                type="button"
                className="chooser-row"
                onClick={() => void invoke("chooser_pick", { deviceId: d.deviceId })}
              >
                <span>{d.name}</span>
                {d.signal && <span className="chooser-signal">{d.signal}</span>}
              </button>
            </li>
          ))}
        </ul>
        <div className="chooser-actions">
          <button type="button" onClick={cancel}>
            Cancel
          </button>
        </div>
      </div>
    </div>
  );
}
