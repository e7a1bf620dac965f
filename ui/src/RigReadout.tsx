import type { RigState } from "./contract/contract";
import { invoke } from "./host/bridge";

// A plain readout of the connected rig: live temperature, battery and active profile, with
// a fire button to start and stop a session.
export function RigReadout({ rig }: { rig: RigState }) {
  const model = rig.deviceType === "switchgo" ? "Switch Go" : "Switch 2";
  return (
    <section className="readout" aria-label="Rig">
      <header className="readout-head">
        <span className="dot" aria-hidden="true" />
        <span>{model}</span>
        <button type="button" onClick={() => void invoke("rig_disconnect").catch(() => undefined)}>
          Disconnect
        </button>
      </header>
      <dl>
        <div>
          <dt>Temperature</dt>
          <dd className="number" data-testid="temperature">
            {rig.temperature}°F
          </dd>
        </div>
        <div>
          <dt>Battery</dt>
          <dd className="number" data-testid="battery">
            {rig.charging ? "⚡" : ""}
            {rig.battery}%
          </dd>
        </div>
        <div>
          <dt>Profile</dt>
          <dd className="number" data-testid="profile">
            {rig.profile === 0 ? "–" : rig.profile}
          </dd>
        </div>
      </dl>
      <button
        type="button"
        className={rig.heating ? "fire stop" : "fire"}
        onClick={() =>
          void invoke(rig.heating ? "rig_stop_heat" : "rig_start_heat").catch(() => undefined)
        }
      >
        {rig.heating ? "Stop" : "Fire"}
      </button>
    </section>
  );
}
