// The privacy switches in the order they are shown, with the fields they change.
import type { PrivacyField } from "../contract/social";

export interface PrivacyRow {
  field: PrivacyField;
  label: string;
  /** Only changeable while friends may see the profiles at all. */
  needsPublish: boolean;
}

export const PRIVACY_ROWS: readonly PrivacyRow[] = [
  {
    field: "syncAppSettings",
    label: "Save app specific settings to cloud (eg. Advanced Stealth)",
    needsPublish: false,
  },
  { field: "showOnGlobal", label: "Show me on the global leaderboard", needsPublish: false },
  { field: "publishProfiles", label: "Let friends see my device profiles", needsPublish: false },
  {
    field: "showProfileNames",
    label: "Let friends see what I named my profiles",
    needsPublish: true,
  },
  { field: "showDeviceNames", label: "Let friends see what I named my rigs", needsPublish: true },
];

export const PRIVACY_NOTE =
  "Off, a friend sees “Switch 2” or “Switch Go” instead of the name. This covers the name you set under Your rigs; the name stored on the rig itself never leaves this device.";
