import { useEffect, useRef, useState } from "react";
import { ModalDialog } from "../primitives/ModalDialog";
import styles from "./AutoConnectInfoDialog.module.css";

export const FLAG_ADDRESSES = [
  "chrome://flags/#enable-web-bluetooth-new-permissions-backend",
  "chrome://flags/#enable-experimental-web-platform-features",
] as const;
export const COPIED_SHOWN_MS = 1500;

export interface AutoConnectInfoDialogProps {
  onClose: () => void;
  /** Puts text on the clipboard; by default the page's clipboard. */
  copyText?: (text: string) => Promise<void>;
}

const clipboardCopy = (text: string) => navigator.clipboard.writeText(text);

// Why auto connect is marked experimental, with the two browser flags to copy.
export function AutoConnectInfoDialog({
  onClose,
  copyText = clipboardCopy,
}: AutoConnectInfoDialogProps) {
  const [copied, setCopied] = useState<number | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const alive = useRef(true);
  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
      clearTimeout(timer.current);
    };
  }, []);

  const copy = (row: number) => {
    // A clipboard that refuses is ignored: the row simply does not say "Copied".
    Promise.resolve()
      .then(() => copyText(FLAG_ADDRESSES[row]))
      .then(
        () => {
          if (!alive.current) return;
          clearTimeout(timer.current);
          setCopied(row);
          timer.current = setTimeout(() => setCopied(null), COPIED_SHOWN_MS);
        },
        () => undefined,
      );
  };

  return (
    <ModalDialog
      title="Auto connect (experimental)"
      onClose={onClose}
      alignLeft
      actions={
        <button type="button" className={styles.primary} onClick={onClose}>
          Got it
        </button>
      }
    >
      <p>
        Auto connect is experimental because Web Bluetooth persistent pairing is unreliable on
        desktop Chromium-based browsers (Chrome, Edge, Brave, etc.) even with the required flags
        enabled.
      </p>
      <p>
        On desktop Chrome, Edge or Brave, enable both flags and restart. Even with both,
        auto-reconnection may be inconsistent.
      </p>
      {FLAG_ADDRESSES.map((address, row) => (
        <div key={address} className={styles.copyRow}>
          <code className={styles.address}>{address}</code>
          <button type="button" className={styles.copy} onClick={() => copy(row)}>
            {copied === row ? "Copied" : "Copy"}
          </button>
        </div>
      ))}
      <p>
        On mobile, browser support varies. Some browsers (like Bluefy on iOS) support it, while
        others don&apos;t. Without proper browser support, auto connect will not be able to
        automatically re-pair with your device.
      </p>
    </ModalDialog>
  );
}
