// The page's link to the host: invoke(name, args) answers with the command's result or
// rejects with its error text; listen(name, handler) hears host events. Both travel over
// the QWebChannel object "bridge" that the host puts into the page.
import type { CommandArgs, CommandName, EventName, EventPayloads } from "../contract/contract";

interface QtSignal<A extends unknown[]> {
  connect(handler: (...args: A) => void): void;
}
interface BridgeObject {
  invoke(callId: number, name: string, argsJson: string): void;
  replied: QtSignal<[number, boolean, string]>;
  event: QtSignal<[string, string]>;
}
declare global {
  interface Window {
    QWebChannel?: new (
      transport: unknown,
      ready: (channel: { objects: { bridge: BridgeObject } }) => void,
    ) => unknown;
    qt?: { webChannelTransport: unknown };
  }
}

type Pending = { resolve: (v: unknown) => void; reject: (e: Error) => void };
type Handler = (payload: unknown) => void;

let nextCallId = 1;
const pending = new Map<number, Pending>();
const handlers = new Map<string, Set<Handler>>();
let bridge: Promise<BridgeObject> | null = null;

function connectBridge(): Promise<BridgeObject> {
  bridge ??= new Promise((resolve, reject) => {
    const { QWebChannel, qt } = window;
    if (!QWebChannel || !qt) {
      reject(new Error("The host bridge is not available"));
      return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
      const b = channel.objects.bridge;
      b.replied.connect((callId, ok, json) => {
        const call = pending.get(callId);
        if (!call) return;
        pending.delete(callId);
        const value: unknown = JSON.parse(json);
        if (ok) call.resolve(value);
        else call.reject(new Error(String(value)));
      });
      b.event.connect((name, json) => {
        const payload: unknown = JSON.parse(json);
        handlers.get(name)?.forEach((h) => h(payload));
      });
      resolve(b);
    });
  });
  return bridge;
}

export async function invoke<T = unknown, N extends CommandName = CommandName>(
  name: N,
  args: CommandArgs<N> = {} as CommandArgs<N>,
): Promise<T> {
  const b = await connectBridge();
  const callId = nextCallId++;
  return new Promise<T>((resolve, reject) => {
    pending.set(callId, { resolve: resolve as (v: unknown) => void, reject });
    b.invoke(callId, name, JSON.stringify(args));
  });
}

// Returns the function that stops listening.
export function listen<E extends EventName>(
  name: E,
  handler: (payload: EventPayloads[E]) => void,
): () => void {
  const set = handlers.get(name) ?? new Set<Handler>();
  handlers.set(name, set);
  const h = handler as Handler;
  set.add(h);
  void connectBridge().catch(() => undefined);
  return () => set.delete(h);
}
