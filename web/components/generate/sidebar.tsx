"use client";

import { PanelLeftClose, PanelLeftOpen } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import Locale from "@/locales";

export const SIDEBAR_DEFAULT = 400;
export const SIDEBAR_MAX = 600;
/** Narrower than this the sidebar shows only its edge. */
export const SIDEBAR_CONTENT_MIN = 300;

export function clampSidebar(width: number): number {
  return Math.min(SIDEBAR_MAX, Math.max(0, Math.round(width)));
}

/** The wide-window sidebar: dragged between 0 and 600 px by its edge, or collapsed by its button. */
export function PaintingSidebar({ children }: { children: ReactNode }) {
  const [width, setWidth] = useState(SIDEBAR_DEFAULT);
  const drag = useRef<{ x: number; width: number } | null>(null);

  return (
    <div className="relative flex h-full shrink-0" style={{ width }} data-testid="painting-sidebar">
      <div className="flex h-full w-full min-w-0 flex-col overflow-hidden border-r border-black/10 bg-app-white dark:border-white/15">
        {width > SIDEBAR_CONTENT_MIN && children}
      </div>
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label={Locale.Painting.ResizeSidebar}
        aria-valuemin={0}
        aria-valuemax={SIDEBAR_MAX}
        aria-valuenow={width}
        tabIndex={0}
        className="absolute -right-1 top-0 z-10 h-full w-2 cursor-col-resize hover:bg-primary/30"
        onPointerDown={(event) => {
          event.currentTarget.setPointerCapture(event.pointerId);
          drag.current = { x: event.clientX, width };
        }}
        onPointerMove={(event) => {
          if (drag.current) setWidth(clampSidebar(drag.current.width + event.clientX - drag.current.x));
        }}
        onPointerUp={() => (drag.current = null)}
        onKeyDown={(event) => {
          if (event.key === "ArrowLeft") setWidth((w) => clampSidebar(w - 20));
          if (event.key === "ArrowRight") setWidth((w) => clampSidebar(w + 20));
        }}
      />
      <button
        type="button"
        aria-label={Locale.Painting.ToggleSidebar}
        title={Locale.Painting.ToggleSidebar}
        data-testid="sidebar-toggle"
        className="absolute -right-9 top-2 z-10 cursor-pointer rounded-md bg-app-white p-1.5 shadow-[var(--card-shadow)] hover:bg-hover"
        onClick={() => setWidth((w) => (w > 0 ? 0 : SIDEBAR_DEFAULT))}
      >
        {width > 0 ? <PanelLeftClose size={16} /> : <PanelLeftOpen size={16} />}
      </button>
    </div>
  );
}
