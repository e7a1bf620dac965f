// What the Social view asks of the host: one method per command of its contract, and the
// clipboard. The view's components take this as a prop, so tests hand in a fake.
import type { PrivacyField, SocialState, SocialTab } from "../contract/social";
import { invoke } from "../host/bridge";
import { updatePageState } from "../host/store";
import { copyToClipboard } from "./clipboard";
import { ask, send } from "../host/commandCalls";

export interface SocialHost {
  /** Asks for the view's current state and puts it into the page store. */
  load(): Promise<void>;
  /** Checks the stored session again after a failed check. */
  retry(): void;
  turnOn(): void;
  showRestore(): void;
  back(): void;
  /** Resolves true when signed in. */
  signIn(code: string): Promise<boolean>;
  codeSaved(): void;
  setPrivacy(field: PrivacyField, on: boolean): void;
  setTab(tab: SocialTab): void;
  recoveryCode(): Promise<string | null>;
  signOut(): void;
  /** Resolves true when the account is gone. */
  deleteAccount(): Promise<boolean>;
  reportError(text: string): void;
  copyText(text: string): Promise<void>;
}

export const hostSocial: SocialHost = {
  load: () => invoke<SocialState>("social_get_state").then((social) => updatePageState({ social })),
  retry: () => send(invoke("social_retry")),
  turnOn: () => send(invoke("social_turn_on")),
  showRestore: () => send(invoke("social_show_restore")),
  back: () => send(invoke("social_back")),
  signIn: (code) => ask(invoke<boolean>("social_sign_in", { code })),
  codeSaved: () => send(invoke("social_code_saved")),
  setPrivacy: (field, on) => send(invoke("social_set_privacy", { field, on })),
  setTab: (tab) => send(invoke("social_set_tab", { tab })),
  recoveryCode: () => invoke<string | null>("social_recovery_code"),
  signOut: () => send(invoke("social_sign_out")),
  deleteAccount: () => ask(invoke<boolean>("social_delete_account")),
  reportError: (text) => send(invoke("social_report_error", { text })),
  copyText: copyToClipboard,
};
