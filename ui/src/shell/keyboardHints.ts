// Layout hints for on-screen keyboards (touch screens only). While a text field has focus the
// window height is frozen as the layout height and the document carries these classes, so the
// layout does not jump when the keyboard shrinks the window.
export const KEYBOARD_OPEN_CLASS = "kb-open";
export const KEYBOARD_HINT_CLASSES = [
  "kb-portrait",
  "kb-stacked",
  "kb-short-stacked",
  "kb-tablet",
] as const;
export type KeyboardHint = (typeof KEYBOARD_HINT_CLASSES)[number];
export const LAYOUT_HEIGHT_VAR = "--layout-height";
// After an orientation change with the keyboard up, the focused field lets go after this.
export const ORIENTATION_BLUR_MS = 100;

export function keyboardHints(width: number, height: number): KeyboardHint[] {
  const hints: KeyboardHint[] = [];
  const portrait = height >= width;
  if (portrait) hints.push("kb-portrait");
  if (portrait && height >= 560) hints.push("kb-stacked");
  if (height >= 560 && height <= 639) hints.push("kb-short-stacked");
  if (width >= 601 && width <= 900 && height >= 821) hints.push("kb-tablet");
  return hints;
}

const TEXT_INPUT_TYPES = new Set([
  "",
  "text",
  "search",
  "email",
  "number",
  "tel",
  "url",
  "password",
]);

export function isTextField(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  if (el instanceof HTMLTextAreaElement) return true;
  if (el instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(el.getAttribute("type") ?? "");
  return el.isContentEditable;
}

// Watches focus and orientation on a window and keeps the hints on its document; returns the
// way to stop. Does nothing unless the primary pointer is coarse.
export function installKeyboardHints(win: Window): () => void {
  if (!win.matchMedia?.("(pointer: coarse)").matches) return () => undefined;
  const root = win.document.documentElement;
  let up = false;
  let blurTimer: ReturnType<typeof setTimeout> | undefined;

  const show = () => {
    up = true;
    root.style.setProperty(LAYOUT_HEIGHT_VAR, `${win.innerHeight}px`);
    root.classList.add(KEYBOARD_OPEN_CLASS, ...keyboardHints(win.innerWidth, win.innerHeight));
  };
  const hide = () => {
    up = false;
    root.style.removeProperty(LAYOUT_HEIGHT_VAR);
    root.classList.remove(KEYBOARD_OPEN_CLASS, ...KEYBOARD_HINT_CLASSES);
  };
  const onFocusIn = (e: FocusEvent) => {
    if (!up && isTextField(e.target)) show();
  };
  const onFocusOut = (e: FocusEvent) => {
    if (up && !isTextField(e.relatedTarget)) hide();
  };
  const orientation = win.matchMedia("(orientation: portrait)");
  const onOrientation = () => {
    if (!up) return;
    hide();
    clearTimeout(blurTimer);
    blurTimer = setTimeout(() => {
      const active = win.document.activeElement;
      if (isTextField(active)) (active as HTMLElement).blur();
    }, ORIENTATION_BLUR_MS);
  };

  win.document.addEventListener("focusin", onFocusIn);
  win.document.addEventListener("focusout", onFocusOut);
  orientation.addEventListener("change", onOrientation);
  return () => {
    win.document.removeEventListener("focusin", onFocusIn);
    win.document.removeEventListener("focusout", onFocusOut);
    orientation.removeEventListener("change", onOrientation);
    clearTimeout(blurTimer);
    hide();
  };
}
