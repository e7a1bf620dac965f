import type { DeviceType } from "./contract/contract";
import { invoke } from "./host/bridge";
import { usePage } from "./host/store";
import { seasonOfThisRun } from "./extras/useSeason";

const MODELS: { type: DeviceType; label: string }[] = [
  { type: "switch2", label: "Switch 2" },
  { type: "switchgo", label: "Switch Go" },
];

// Shown while no rig is connected: pick the model, and the host runs the connect flow.
// At Halloween the heading summons the rig instead.
export function ConnectScreen() {
  const connecting = usePage((s) => s.connect.connecting);
  const { halloween } = seasonOfThisRun();
  const start = (type: DeviceType) => {
    invoke("rig_connect", { deviceType: type }).catch((e: Error) => console.error(e.message));
  };
  return (
    <section className="connect-screen" aria-labelledby="connect-title">
      <img className="emblem" src="/avatar.svg" alt="" width={112} height={112} />
      <h1 id="connect-title">{halloween ? "Summon your Switch" : "Connect your Switch"}</h1>
      <p className="muted">
        Turn your rig on and pick which one it is. Your profiles and temps load as soon as it
        connects.
      </p>
      <div className="model-buttons">
        {MODELS.map((m) => (
          <button
            key={m.type}
            type="button"
            className="primary"
            disabled={connecting}
            onClick={() => start(m.type)}
          >
            {m.label}
          </button>
        ))}
      </div>
      {connecting && <p className="muted">Scanning…</p>}
    </section>
  );
}
