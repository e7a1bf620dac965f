import type { RigState } from "./contract/contract";
import { invoke } from "./host/bridge";

// A plain readout of the connected rig: live temperature, battery and active profile.
export function RigReadout({ rig }: { rig: RigState }) {
  const model = rig.deviceType === "switchgo" ? "Switch Go" : "Switch 2";
  return (
    <section className="readout" aria-label="Rig">
      <header className="readout-head">
        <span className="dot" aria-hidden="true" />
        <span>{model}</span>
        <button
          type="button"
          onClick={() => void invoke("rig_disconnect").catch(() => undefined)}
        >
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
    </section>
  );
}
