import { invoke } from "./host/bridge";
import { shallowEqual, usePage } from "./host/store";

// A plain readout of the connected rig: live temperature, battery and active profile, with
// a fire button to start and stop a session.
export function RigReadout() {
  const rig = usePage(
    (s) => ({
      temperature: s.rig?.temperature ?? 0,
      battery: s.rig?.battery ?? 0,
      charging: s.rig?.charging ?? false,
      profile: s.rig?.profile ?? 0,
      heating: s.rig?.heating ?? false,
    }),
    shallowEqual,
  );
  return (
    <section className="readout" aria-label="Rig">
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
