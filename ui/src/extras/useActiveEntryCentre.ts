import { useLayoutEffect, useState, type RefObject } from "react";

// The centre of the bar's active entry (the element marked aria-current="page"), in px
// from the bar's left edge: measured when the entry changes and whenever the bar resizes.
// Feed it to CatMascot's `targetX` with the same `activeEntry`.
export function useActiveEntryCentre(
  bar: RefObject<HTMLElement | null>,
  activeEntry: string,
): number | null {
  const [centre, setCentre] = useState<number | null>(null);
  useLayoutEffect(() => {
    const el = bar.current;
    if (!el) return;
    const measure = () => {
      const entry = el.querySelector('[aria-current="page"]');
      if (!entry) return;
      const b = el.getBoundingClientRect();
      const e = entry.getBoundingClientRect();
      setCentre(Math.round(e.left - b.left + e.width / 2));
    };
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    return () => observer.disconnect();
  }, [bar, activeEntry]);
  return centre;
}
