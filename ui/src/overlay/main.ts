// The stream overlay page: follows the local API's event stream on its own origin and shows
// the view of each state. The page's logic is in overlay.ts.
import {
  CONNECTING_MESSAGE,
  NO_CONTROLLER_MESSAGE,
  offlineView,
  overlayView,
  parseOptions,
  type OverlayView,
} from "./overlay";

const RECONNECT_MS = 5000;

const options = parseOptions(window.location.search);
document.documentElement.dataset.layout = options.layout;

function part(name: string): HTMLElement {
  const element = document.querySelector<HTMLElement>(`[data-part="${name}"]`);
  if (!element) throw new Error(`overlay: no ${name}`);
  return element;
}

const root = part("root");
const readings = part("readings");
const message = part("message");
const texts = {
  temperature: part("temperature"),
  target: part("target"),
  countdown: part("countdown"),
  profile: part("profile"),
};

function render(view: OverlayView): void {
  root.dataset.heating = String(view.heating);
  readings.hidden = !view.online;
  message.hidden = view.message === null;
  message.textContent = view.message ?? "";
  for (const [name, element] of Object.entries(texts)) {
    const text = view[name as keyof typeof texts];
    element.hidden = text === null;
    element.textContent = text ?? "";
  }
}

function connect(): void {
  const source = new EventSource("/events");
  source.onmessage = (event: MessageEvent<string>) => {
    let data: unknown;
    try {
      data = JSON.parse(event.data);
    } catch {
      data = undefined;
    }
    render(overlayView(data, options));
  };
  source.onerror = () => {
    render(offlineView(NO_CONTROLLER_MESSAGE));
    // The browser retries by itself unless the server refused the stream (503 when too many
    // are open): then try again later.
    if (source.readyState === EventSource.CLOSED) {
      source.close();
      window.setTimeout(connect, RECONNECT_MS);
    }
  };
}

render(offlineView(CONNECTING_MESSAGE));
connect();
