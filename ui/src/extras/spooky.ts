// The page event "trovik:spooky": raised (by the community view's friend-code field)
// to play the skeleton video once over the whole window during Halloween.

export const SPOOKY_EVENT = "trovik:spooky";

export function raiseSpooky(target: EventTarget = window): void {
  target.dispatchEvent(new Event(SPOOKY_EVENT));
}

export function onSpooky(run: () => void, target: EventTarget = window): () => void {
  target.addEventListener(SPOOKY_EVENT, run);
  return () => target.removeEventListener(SPOOKY_EVENT, run);
}
