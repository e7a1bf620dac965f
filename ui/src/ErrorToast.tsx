import { invoke } from "./host/bridge";

// The last connection error at the top centre; the host clears it after 7 s.
export function ErrorToast({ error }: { error: string | null }) {
  if (!error) return null;
  return (
    <div className="toast" role="alert">
      <span>{error}</span>
      <button
        type="button"
        aria-label="Dismiss"
        onClick={() => void invoke("error_dismiss").catch(() => undefined)}
      >
        ×
      </button>
    </div>
  );
}
