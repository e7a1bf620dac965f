import type { DeviceType } from "../contract/contract";
import { batteryColor } from "./batteryColor";
import styles from "./ConnectionChip.module.css";

export interface ConnectionChipProps {
  deviceType: DeviceType | null;
  battery: number;
  charging: boolean;
}

// The header's sign of a live link: a green dot, the model and the battery.
export function ConnectionChip({ deviceType, battery, charging }: ConnectionChipProps) {
  const model = deviceType === "switchgo" ? "Switch Go" : "Switch 2";
  return (
    <div className={styles.chip}>
      <span className={styles.dot} aria-hidden="true" />
      <span className={styles.model}>{model}</span>
      <span
        className={styles.battery}
        style={{ color: batteryColor(battery, charging) }}
        data-testid="battery"
      >
        {charging && "⚡"}
        {battery}%
      </span>
    </div>
  );
}
