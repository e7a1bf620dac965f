// The payload of settings sync's state (declared in settings_sync.json).

export interface SettingsSyncState {
  /** Why the app settings did not go up to the account or come down, until the next success. */
  error: string | null;
}
