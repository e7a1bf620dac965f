import styles from "./AlertDialogBody.module.css";

interface Props {
  onYes: () => void;
  onNo: () => void;
}

// A small cross face drawn here, beside the refusing button's words.
function AngryFace() {
  return (
    <svg width="16" height="16" viewBox="0 0 16 16" aria-hidden="true">
      <circle cx="8" cy="8" r="7" fill="#fcd34d" />
      <path
        d="M4 5.2 L7 6.6 M12 5.2 L9 6.6"
        stroke="#0e1016"
        strokeWidth="1.3"
        strokeLinecap="round"
      />
      <circle cx="5.6" cy="7.6" r="0.9" fill="#0e1016" />
      <circle cx="10.4" cy="7.6" r="0.9" fill="#0e1016" />
      <path
        d="M5.2 11.6 Q8 9.6 10.8 11.6"
        fill="none"
        stroke="#0e1016"
        strokeWidth="1.3"
        strokeLinecap="round"
      />
    </svg>
  );
}

// The one-time support question. A click outside does not close it; Escape counts as "no".
export function SupportPrompt({ onYes, onNo }: Props) {
  return (
    <div className={styles.body}>
      <h2 className={styles.title} id="support-title">
        support tollivar?
      </h2>
      <p className={styles.text}>This app was made for free by tollivar. Want to show some love?</p>
      <div className={styles.buttons}>
        <button type="button" className={styles.danger} onClick={onNo}>
          <AngryFace />
          no i hate tollivar
        </button>
        <button type="button" className={styles.primary} onClick={onYes}>
          buy tollivar a dab
        </button>
      </div>
    </div>
  );
}
