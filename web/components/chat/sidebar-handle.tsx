"use client";

import { useRef } from "react";
import { draggedSidebarWidth, HANDLE_CLICK_MS, toggledSidebarWidth, WIDTH_STORE_INTERVAL_MS } from "@/components/chat/screen/sidebar-width";
import { useAppConfig } from "@/stores/config";

function storeWidth(width: number) {
  if (useAppConfig.getState().sidebarWidth === width) return;
  useAppConfig.getState().update((config) => {
    config.sidebarWidth = width;
  });
}

/** The strip along the sidebar's right edge: drag to resize, click to fold or unfold. */
export function SidebarHandle() {
  const drag = useRef<{ startX: number; startWidth: number; startTime: number; lastStore: number } | undefined>(undefined);

  const onPointerDown = (event: React.PointerEvent<HTMLDivElement>) => {
    event.currentTarget.setPointerCapture?.(event.pointerId);
    drag.current = { startX: event.clientX, startWidth: useAppConfig.getState().sidebarWidth, startTime: Date.now(), lastStore: 0 };
  };
  const onPointerMove = (event: React.PointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    if (!state) return;
    const now = Date.now();
    if (now - state.lastStore < WIDTH_STORE_INTERVAL_MS) return;
    state.lastStore = now;
    storeWidth(draggedSidebarWidth(state.startWidth, event.clientX - state.startX));
  };
  const onPointerUp = (event: React.PointerEvent<HTMLDivElement>) => {
    const state = drag.current;
    drag.current = undefined;
    if (!state) return;
    if (Date.now() - state.startTime < HANDLE_CLICK_MS) storeWidth(toggledSidebarWidth(state.startWidth));
    else storeWidth(draggedSidebarWidth(state.startWidth, event.clientX - state.startX));
  };

  return (
    <div
      data-testid="sidebar-drag"
      role="separator"
      aria-orientation="vertical"
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      className="absolute right-0 top-0 h-full w-[14px] cursor-ew-resize"
    />
  );
}
