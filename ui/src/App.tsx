import { AppShell } from "./shell/AppShell";
import { ErrorScreen } from "./shell/ErrorScreen";

// The page's root: the shell inside the guard that shows a failure instead of a blank window.
export function App() {
  return (
    <ErrorScreen>
      <AppShell />
    </ErrorScreen>
  );
}
