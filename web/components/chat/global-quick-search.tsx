"use client";

import dynamic from "next/dynamic";
import { useEffect, useState } from "react";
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
  useEffect(() => {
    if (open) setUsed(true);
  }, [open]);
  return used || open ? <QuickSearch open={open} onOpenChange={setOpen} /> : null;
}
