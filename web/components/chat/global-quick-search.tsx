"use client";

import dynamic from "next/dynamic";
import { useEffect, useRef, useState } from "react";
import { usePaletteShortcut, usePaletteStore } from "./palette-state";

// The palette's code (cmdk, the catalog entries) loads the first time it opens, so no page
// pays for it up front.
const QuickSearch = dynamic(() => import("./quick-search").then((module) => module.QuickSearch), { ssr: false });

/** The quick search palette, mounted once for every page and toggled by Ctrl/⌘+K. */
export function GlobalQuickSearch() {
  usePaletteShortcut();
  const open = usePaletteStore((state) => state.open);
  const setOpen = usePaletteStore((state) => state.setOpen);
  const [used, setUsed] = useState(false);
  // Opened from the store rather than a dialog trigger, the palette would drop the focus on
  // the page's body when it closes; it goes back to where the user was.
  const returnFocus = useRef<HTMLElement | null>(null);
  useEffect(() => {
    if (open) {
      setUsed(true);
      returnFocus.current = document.activeElement instanceof HTMLElement ? document.activeElement : null;
      return;
    }
    const target = returnFocus.current;
    returnFocus.current = null;
    if (!target) return;
    const frame = requestAnimationFrame(() => {
      if (target.isConnected && (document.activeElement === document.body || document.activeElement === null)) target.focus();
    });
    return () => cancelAnimationFrame(frame);
  }, [open]);
  return used || open ? <QuickSearch open={open} onOpenChange={setOpen} /> : null;
}
