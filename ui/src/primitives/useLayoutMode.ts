import { layout, type Layout } from "./layoutMode";
import { useWindowSize } from "./useWindowSize";

// The layout for the current window size, re-computed on every resize.
export function useLayoutMode(navHidden = false): Layout {
  const { width, height } = useWindowSize();
  return layout(width, height, navHidden);
}
