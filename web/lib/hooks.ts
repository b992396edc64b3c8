"use client";

import { useEffect, useState, useSyncExternalStore } from "react";
import { MOBILE_MAX_WIDTH } from "./platform";

/** False during the static render and hydration, true once the page is mounted. */
export function useMounted(): boolean {
  const [mounted, setMounted] = useState(false);
  useEffect(() => setMounted(true), []);
  return mounted;
}

function subscribeResize(onChange: () => void): () => void {
  window.addEventListener("resize", onChange);
  return () => window.removeEventListener("resize", onChange);
}

/** The window's inner width, following resizes; 0 during the static render. */
export function useWindowWidth(): number {
  return useSyncExternalStore(
    subscribeResize,
    () => window.innerWidth,
    () => 0,
  );
}

/**
 * Whether the window is narrow right now, following resizes. Undefined until the
 * page is mounted, so the static render never guesses.
 */
export function useMobileScreen(): boolean | undefined {
  const mounted = useMounted();
  const width = useWindowWidth();
  return mounted ? width <= MOBILE_MAX_WIDTH : undefined;
}

/**
 * Whether the window was narrow when the page mounted. Later resizing does not
 * change it, so a layout chosen with it stays put until the next load.
 */
export function useMobileAtMount(): boolean | undefined {
  const [narrow, setNarrow] = useState<boolean | undefined>(undefined);
  useEffect(() => setNarrow(window.innerWidth <= MOBILE_MAX_WIDTH), []);
  return narrow;
}
