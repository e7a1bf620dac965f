import { ErrorLine } from "./ErrorLine";
import styles from "./Pane.module.css";
import type { SocialHost } from "./socialHost";

export const GATE_POINTS = [
  "No email, no password, no sign in with anything",
  "You get a display name and a friend code, nothing else",
  "Friends are added by code only, never from the leaderboard",
  "You choose what gets shared, and can delete everything later",
] as const;

export interface GatePaneProps {
  busy: boolean;
  error: string | null;
  host: Pick<SocialHost, "turnOn" | "showRestore">;
}

// Social is off: what turning it on means, and the way in with an existing code.
export function GatePane({ busy, error, host }: GatePaneProps) {
  return (
    <section className={styles.card} aria-labelledby="social-gate">
      <ErrorLine error={error} />
      <h2 id="social-gate" className={styles.title}>
        Off by default
      </h2>
      <p className={styles.body}>
        Friends, leaderboards and shared profiles are opt in. Until you turn this on, no account
        exists and the app makes no network requests at all.
      </p>
      <ul className={styles.points}>
        {GATE_POINTS.map((p) => (
          <li key={p}>{p}</li>
        ))}
      </ul>
      <div className={styles.actions}>
        <button type="button" className={styles.primary} disabled={busy} onClick={host.turnOn}>
          {busy ? "Setting up…" : "Turn on Social"}
        </button>
        <button type="button" className={styles.link} disabled={busy} onClick={host.showRestore}>
          I already have a recovery code
        </button>
      </div>
    </section>
  );
}
