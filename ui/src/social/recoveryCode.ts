// Recovery codes as the code field shows them: 20 symbols of a 31-letter alphabet that
// leaves out the look-alikes 0, 1, I, L and O, grouped by 5 with "-".

export const RECOVERY_ALPHABET = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
export const RECOVERY_CODE_LENGTH = 20;
const GROUP = 5;

// Raises lower case, drops everything outside the alphabet (look-alikes are dropped, not
// mapped), keeps the first 20 symbols and groups them; a partial last group stays short.
export function normalizeRecoveryCode(text: string): string {
  const symbols: string[] = [];
  for (const ch of text.toUpperCase()) {
    if (symbols.length === RECOVERY_CODE_LENGTH) break;
    if (RECOVERY_ALPHABET.includes(ch)) symbols.push(ch);
  }
  const groups: string[] = [];
  for (let i = 0; i < symbols.length; i += GROUP) groups.push(symbols.slice(i, i + GROUP).join(""));
  return groups.join("-");
}

export function isValidRecoveryCode(text: string): boolean {
  return normalizeRecoveryCode(text).replaceAll("-", "").length === RECOVERY_CODE_LENGTH;
}

// Every symbol but the group separators hidden.
export function maskRecoveryCode(code: string): string {
  return code.replace(/[^-]/g, "•");
}
