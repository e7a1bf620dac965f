import { useEffect, useState, type CSSProperties } from "react";
import { NumberBox } from "../primitives/NumberBox";
import { ReleaseSlider } from "./ReleaseSlider";
import { SettingsGroup, SettingsRow } from "./SettingsRow";
import { Switch } from "./Switch";
import styles from "./LightsSheet.module.css";

/** One swatch the host offers for the connected rig, firmware gates already applied. */
export interface LightOffer {
  value: number;
  name: string;
  category: "solid" | "theme";
  /** One colour for a solid mode; a theme's colours in gradient order. */
  colors: string[];
  /** Selectable. */
  available: boolean;
  /** Shown dimmed and disabled: the rig needs a firmware update for it. */
  dimmed: boolean;
}

export interface LightsSheetProps {
  connected: boolean;
  lightMode: number;
  brightness: number;
  advancedStealth: boolean;
  /** In display order; what is not listed is not shown. */
  offer: LightOffer[];
  /** The Christmas themes' firmware note; by default shown while any offer is dimmed. */
  showFirmwareNote?: boolean;
  /** The brightness to send: on slider release and on a committed box value. */
  onBrightnessCommit: (percent: number) => void;
  onStealth: (on: boolean) => void;
  onLightMode: (value: number) => void;
}

export const FIRMWARE_NOTE =
  "Update your rig's firmware in the Dr. Dabber app for the Christmas themes.";
export const NEEDS_UPDATE = "Needs a firmware update";

// The body of the "Lights" sheet: brightness, Advanced Stealth, and the light-mode swatches.
export function LightsSheet(props: LightsSheetProps) {
  if (!props.connected) return <p className={styles.empty}>Connect a rig to change its lights.</p>;
  const solids = props.offer.filter((o) => o.category === "solid");
  const themes = props.offer.filter((o) => o.category === "theme");
  const note = props.showFirmwareNote ?? themes.some((o) => o.dimmed);
  return (
    <div>
      <Brightness {...props} />
      <SettingsRow label="Advanced stealth" note="Lights stay off, even while firing">
        <Switch
          checked={props.advancedStealth}
          label="Advanced stealth"
          onChange={props.onStealth}
        />
      </SettingsRow>
      <SettingsGroup title="Solid colors">
        <Swatches items={solids} lightMode={props.lightMode} onLightMode={props.onLightMode} />
      </SettingsGroup>
      <SettingsGroup title="Themes">
        {note && <p className={styles.note}>{FIRMWARE_NOTE}</p>}
        <Swatches items={themes} lightMode={props.lightMode} onLightMode={props.onLightMode} />
      </SettingsGroup>
    </div>
  );
}

function Brightness({ brightness, advancedStealth, onBrightnessCommit }: LightsSheetProps) {
  const [local, setLocal] = useState(brightness);
  useEffect(() => setLocal(brightness), [brightness]);
  // Advanced Stealth keeps the lights dark: both controls show 0 and send nothing.
  const shown = advancedStealth ? 0 : local;
  const commit = (percent: number) => {
    if (advancedStealth) return;
    setLocal(percent);
    onBrightnessCommit(percent);
  };
  return (
    <SettingsRow
      label="Brightness"
      below={
        <ReleaseSlider
          value={shown}
          min={0}
          max={100}
          label="LED brightness"
          disabled={advancedStealth}
          onInput={setLocal}
          onRelease={commit}
        />
      }
    >
      <NumberBox
        value={shown}
        min={0}
        max={100}
        unit="%"
        label="LED brightness percent"
        disabled={advancedStealth}
        onCommit={commit}
      />
    </SettingsRow>
  );
}

interface SwatchesProps {
  items: LightOffer[];
  lightMode: number;
  onLightMode: (value: number) => void;
}

function Swatches({ items, lightMode, onLightMode }: SwatchesProps) {
  return (
    <div className={styles.grid}>
      {items.map((item) => {
        const active = item.value === lightMode;
        const className = [styles.swatch, active && styles.active, item.dimmed && styles.dimmed]
          .filter(Boolean)
          .join(" ");
        return (
          <button
            key={item.value}
            type="button"
            className={className}
            aria-pressed={active}
            disabled={!item.available || item.dimmed}
            title={item.dimmed ? NEEDS_UPDATE : item.name}
            onClick={() => onLightMode(item.value)}
          >
            <span className={styles.dot} style={dotStyle(item)} aria-hidden="true" />
            <span className={styles.name}>{item.name}</span>
          </button>
        );
      })}
    </div>
  );
}

export function dotStyle(item: Pick<LightOffer, "category" | "colors">): CSSProperties {
  const [first = "transparent"] = item.colors;
  if (item.category === "solid" || item.colors.length < 2) return { background: first };
  return { background: `linear-gradient(135deg, ${item.colors.join(", ")})` };
}
