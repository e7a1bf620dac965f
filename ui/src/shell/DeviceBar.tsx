import type { ReactNode, Ref } from "react";
import {
  BarsIcon,
  BulbIcon,
  CupIcon,
  GearIcon,
  PowerIcon,
  ShareIcon,
  TreeIcon,
} from "../primitives/icons";
import { LAYER } from "../primitives/layers";
import { SHEET_TOGGLE_ATTR } from "../primitives/Sheet";
import styles from "./DeviceBar.module.css";

export type SheetName = "settings" | "lights" | "stats";

export interface DeviceBarProps {
  openSheet: SheetName | null;
  /** Opens that sheet (closing the others) or closes it when it is open. */
  onToggleSheet: (sheet: SheetName) => void;
  /** The group of the three sheet toggles; sheets line up under its left edge. */
  iconGroupRef?: Ref<HTMLDivElement>;
  connected: boolean;
  /** The connection chip, drawn while connected (a ConnectionChip fed from the battery slice). */
  chip?: ReactNode;
  onShare: () => void;
  onTip: () => void;
  onDisconnect: () => void;
  christmas?: boolean;
  halloween?: boolean;
  /** Drawn along the header's lower edge (the Christmas lights). */
  decoration?: ReactNode;
}

const SHEET_TOGGLES: { sheet: SheetName; label: string; icon: ReactNode }[] = [
  { sheet: "settings", label: "Settings", icon: <GearIcon /> },
  { sheet: "lights", label: "Light settings", icon: <BulbIcon /> },
  { sheet: "stats", label: "Stats", icon: <BarsIcon /> },
];

// The header: brand, the three sheet toggles, sharing, tipping, and while connected the
// connection chip and "Disconnect".
export function DeviceBar(props: DeviceBarProps) {
  const { openSheet, onToggleSheet, iconGroupRef, connected, chip } = props;
  return (
    <header className={styles.bar} style={{ zIndex: LAYER.header }}>
      <div className={styles.brand}>
        {props.christmas && <TreeIcon />}
        <span className={styles.name}>Troviks</span>
        {props.halloween && <span aria-hidden="true">🎃</span>}
        <span className={styles.sub}>Switch Controller</span>
      </div>
      <div className={styles.icons} ref={iconGroupRef}>
        {SHEET_TOGGLES.map(({ sheet, label, icon }) => (
          <button
            key={sheet}
            type="button"
            className={styles.icon}
            aria-label={label}
            title={label}
            aria-pressed={openSheet === sheet}
            {...{ [SHEET_TOGGLE_ATTR]: "" }}
            onClick={() => onToggleSheet(sheet)}
          >
            {icon}
          </button>
        ))}
      </div>
      <div className={styles.actions}>
        <TextButton
          label="Share profiles"
          icon={<ShareIcon />}
          disabled={!connected}
          onClick={props.onShare}
        />
        <TextButton label="Buy me a dab" icon={<CupIcon />} onClick={props.onTip} />
        {connected && chip}
        {connected && (
          <TextButton label="Disconnect" icon={<PowerIcon />} onClick={props.onDisconnect} />
        )}
      </div>
      {props.decoration}
    </header>
  );
}

interface TextButtonProps {
  label: string;
  icon: ReactNode;
  disabled?: boolean;
  onClick: () => void;
}

// Icon and label; narrow windows keep only the icon, the name stays.
function TextButton({ label, icon, disabled, onClick }: TextButtonProps) {
  return (
    <button
      type="button"
      className={styles.text}
      aria-label={label}
      title={label}
      disabled={disabled}
      onClick={onClick}
    >
      {icon}
      <span className={styles.label}>{label}</span>
    </button>
  );
}
