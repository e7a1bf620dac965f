// The modal dialogs open right now, newest last. A sheet consults it so that Escape under a
// dialog never reaches the sheet, and only the newest dialog answers keys.
const open: symbol[] = [];

export function pushDialog(): symbol {
  const id = Symbol("dialog");
  open.push(id);
  return id;
}

export function removeDialog(id: symbol): void {
  const at = open.indexOf(id);
  if (at >= 0) open.splice(at, 1);
}

export function isTopDialog(id: symbol): boolean {
  return open[open.length - 1] === id;
}

export function isAnyDialogOpen(): boolean {
  return open.length > 0;
}
