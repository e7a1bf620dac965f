// The profile pane's form rules that the page applies as the user types: the display-name
// field and its note, the friend-code field and what its "Add" does, a rig's nickname, and
// the counts shown. Lengths count characters (code points) as the host does, never UTF-16
// units, so a field shows what the host will take.
import type { NameRequest } from "../contract/friends";

export const NAME_MAX = 20;
export const FRIEND_CODE_LENGTH = 8;
export const NICKNAME_MAX = 40;
// Typed into the friend-code field during Halloween, it plays the seasonal animation.
export const SPOOKY_WORD = "SPOOKY";

const firstCharacters = (text: string, max: number) => [...text].slice(0, max).join("");

/** The name field's content: longer input is cut. */
export const typedName = (text: string) => firstCharacters(text, NAME_MAX);

/** The friend-code field's content: ASCII letters in upper case (as the host raises them;
 * "ß" would become "SS"), longer input cut. */
export const typedFriendCode = (text: string) =>
  firstCharacters(
    text.replace(/[a-z]/g, (c) => c.toUpperCase()),
    FRIEND_CODE_LENGTH,
  );

/** A rig's nickname field: longer input is cut. */
export const typedNickname = (text: string) => firstCharacters(text, NICKNAME_MAX);

export type AddAction = "send" | "spooky" | null;

// What "Add" does for the field's text: sends a code of exactly 8 characters, plays the
// animation for the seasonal word at Halloween, or nothing (the button is disabled).
export function addAction(field: string, busy: boolean, halloween: boolean): AddAction {
  if (busy) return null;
  const code = field.trim();
  if (halloween && code === SPOOKY_WORD) return "spooky";
  return [...code].length === FRIEND_CODE_LENGTH ? "send" : null;
}

// "Request" is enabled for a non-empty valid name while nothing runs. `error` is the
// host's verdict on the current field, undefined while it is being checked.
export function requestEnabled(
  field: string,
  error: string | null | undefined,
  busy: boolean,
): boolean {
  return !busy && field.trim() !== "" && error === null;
}

// The line above the name field: where the user's name stands.
export function displayNameNote(
  identity: { displayName: string; hasApprovedName: boolean },
  request: NameRequest | null,
): string {
  if (identity.hasApprovedName)
    return "Your name is approved. Request a different one below to change it.";
  if (request?.status === "pending")
    return `“${request.requestedName}” is waiting for review. You'll keep showing as ${identity.displayName} until it's approved.`;
  if (request?.status === "rejected")
    return `“${request.requestedName}” wasn't approved${request.rejectReason ? `: ${request.rejectReason}` : "."} Try another.`;
  return "Names are reviewed by hand before they show up anywhere.";
}

/** The accessible label of the Friends tab's badge. */
export const requestsBadgeLabel = (n: number) => `${n} friend request${n === 1 ? "" : "s"}`;

export const friendsHeading = (n: number) => (n === 0 ? "Friends" : `Friends (${n})`);
