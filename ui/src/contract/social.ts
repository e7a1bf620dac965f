// The payloads of the Social view's commands and events (declared in social.json).

export type SocialPane =
  "not_configured" | "checking" | "check_failed" | "gate" | "restore" | "show_code" | "signed_in";

export type SocialTab = "leaderboard" | "profile";

// The five privacy switches, by the name `social_set_privacy` takes.
export type PrivacyField =
  "syncAppSettings" | "showOnGlobal" | "publishProfiles" | "showDeviceNames" | "showProfileNames";

export interface SocialIdentity {
  userId: string;
  displayName: string;
  friendCode: string;
  showOnGlobal: boolean;
  publishProfiles: boolean;
  showDeviceNames: boolean;
  showProfileNames: boolean;
  syncAppSettings: boolean;
  hasApprovedName: boolean;
}

export interface SocialState {
  pane: SocialPane;
  busy: boolean;
  error: string | null;
  /** The code just made, while the pane is "show_code". */
  newCode: string | null;
  identity: SocialIdentity | null;
  tab: SocialTab;
  /** A recovery code is stored on this device. */
  hasRecoveryCode: boolean;
}
