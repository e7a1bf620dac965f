import styles from "./RemotePane.module.css";

const RISKS = [
  "If a key leaks, whoever has it can do the same. Treat it like a password.",
  "Never leave the rig on its own, or near anything that can burn, while this is on.",
  "Only give Fire to something you wrote or fully trust, like your own Home Assistant.",
  "Delete keys you aren't using.",
] as const;

export interface RemoteWarningProps {
  ack: boolean;
  onAck: (on: boolean) => void;
}

// What remote control risks, and the tick that unlocks the rest of the pane.
export function RemoteWarning({ ack, onAck }: RemoteWarningProps) {
  return (
    <section className={styles.warning} aria-labelledby="remote-warning">
      <h3 id="remote-warning">Not for most people</h3>
      <p>
        Remote control lets other software control your rig through this app. Anything holding one
        of your keys can change temps, modes, curves and lights, and a Fire key can start a session
        with nobody in the room.
      </p>
      <ul>
        {RISKS.map((r) => (
          <li key={r}>{r}</li>
        ))}
      </ul>
      <p>
        Commands follow the same rules as the buttons in this app, and the rig's own limits still
        apply. It only works while this app is open and connected, and a note pops up at the top
        every time one comes in. If you don't know what an API key is, leave this off.
      </p>
      <label className={styles.ack}>
        <input type="checkbox" checked={ack} onChange={(e) => onAck(e.target.checked)} />
        <span>I understand, and I'm responsible for what my keys do</span>
      </label>
    </section>
  );
}
