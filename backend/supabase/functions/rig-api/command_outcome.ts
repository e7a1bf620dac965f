// What became of a command the program was sent: the row the program's answer updates.
export interface CommandOutcome {
  status: string; // pending, running, done, failed, expired
  result: unknown;
  error: string | null;
}
