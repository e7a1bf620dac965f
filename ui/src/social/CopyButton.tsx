import { REMOTE_COPIED_MS, useCopied } from "./useCopied";

export interface CopyButtonProps {
  text: string;
  copyText: (text: string) => Promise<void>;
  className?: string;
  /** Names what is copied, for screen readers. */
  describedBy?: string;
}

// "Copy", reading "Copied" for a moment after the text went to the clipboard. A clipboard
// that refuses leaves it as it was.
export function CopyButton({ text, copyText, className, describedBy }: CopyButtonProps) {
  const { copied, copy } = useCopied(copyText, REMOTE_COPIED_MS);
  return (
    <button
      type="button"
      className={className}
      aria-describedby={describedBy}
      onClick={() => void copy(text)}
    >
      {copied ? "Copied" : "Copy"}
    </button>
  );
}
