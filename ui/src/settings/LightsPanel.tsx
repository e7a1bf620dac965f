import { useEffect, useState } from "react";
import type { LightsOffer } from "../contract/contract";
import { invoke } from "../host/bridge";
import { shallowEqual, usePage } from "../host/store";
import { LightsSheet, type LightOffer } from "./LightsSheet";

const report = (e: Error) => console.error(e.message);

// The host's offer for the rig's firmware as the swatch rows the sheet draws.
export function offerRows(offer: LightsOffer): LightOffer[] {
  return [
    ...offer.solid.map((m) => ({
      value: m.value,
      name: m.name,
      category: "solid" as const,
      colors: [m.color],
      available: true,
      dimmed: false,
    })),
    ...offer.themes.map((t) => ({
      value: t.value,
      name: t.name,
      category: "theme" as const,
      colors: t.colors,
      available: !t.disabled,
      dimmed: t.disabled,
    })),
  ];
}

// The "Lights" sheet fed from the store; the offer comes from the host for the rig's
// firmware, asked again whenever the firmware text changes.
export function LightsPanel() {
  const rig = usePage(
    (s) => ({
      connected: s.rig?.connected ?? false,
      lightMode: s.rig?.lightMode ?? 0,
      brightness: s.rig?.brightness ?? 0,
      firmware: s.rig?.linkFirmware ?? null,
    }),
    shallowEqual,
  );
  const stealth = usePage((s) => s.settings?.advancedStealth ?? false);
  const [offer, setOffer] = useState<LightsOffer | null>(null);
  useEffect(() => {
    invoke<LightsOffer>("lights_offer").then(setOffer, report);
  }, [rig.firmware, rig.connected]);
  return (
    <LightsSheet
      connected={rig.connected}
      lightMode={rig.lightMode}
      brightness={rig.brightness}
      advancedStealth={stealth}
      offer={offer ? offerRows(offer) : []}
      showFirmwareNote={offer?.showFirmwareNote ?? false}
      onBrightnessCommit={(percent) => void invoke("rig_set_brightness", { percent }).catch(report)}
      onStealth={(on) =>
        void invoke("settings_write", { field: "advancedStealth", value: on }).catch(report)
      }
      onLightMode={(value) => void invoke("rig_set_light_mode", { value }).catch(report)}
    />
  );
}
