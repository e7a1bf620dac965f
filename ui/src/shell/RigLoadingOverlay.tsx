import { usePage } from "../host/store";
import { LoadingOverlay } from "./LoadingOverlay";
import { loadingContent } from "./loadingContent";

// The loading overlay while the host reports it: its content and profile count come from
// the host; "Brewing…" replaces "Loading profiles" at Halloween.
export function RigLoadingOverlay({ halloween }: { halloween: boolean }) {
  const overlay = usePage((s) => s.shell?.overlay ?? null);
  if (!overlay?.visible) return null;
  return <LoadingOverlay {...loadingContent(overlay.content, overlay.count, halloween)} />;
}
