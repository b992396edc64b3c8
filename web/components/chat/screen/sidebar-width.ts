export const DEFAULT_SIDEBAR_WIDTH = 300;
export const MAX_SIDEBAR_WIDTH = 500;
/** Below this the sidebar is narrow: avatars and icons only. */
export const MIN_SIDEBAR_WIDTH = 230;
export const NARROW_SIDEBAR_WIDTH = 100;
/** Widths are stored at most this often while the handle is dragged. */
export const WIDTH_STORE_INTERVAL_MS = 20;
/** A press on the handle released sooner than this is a click. */
export const HANDLE_CLICK_MS = 300;

/** The width to store while dragging: capped, and snapped to the narrow width below the minimum. */
export function draggedSidebarWidth(startWidth: number, pointerMovement: number): number {
  const width = Math.min(MAX_SIDEBAR_WIDTH, startWidth + pointerMovement);
  return width < MIN_SIDEBAR_WIDTH ? NARROW_SIDEBAR_WIDTH : width;
}

/** A click on the handle switches between the narrow sidebar and the default width. */
export function toggledSidebarWidth(width: number): number {
  return width >= MIN_SIDEBAR_WIDTH ? NARROW_SIDEBAR_WIDTH : DEFAULT_SIDEBAR_WIDTH;
}

/** Narrow screens always show the sidebar full width, never the narrow form. */
export function isNarrowSidebar(width: number, narrowScreen: boolean): boolean {
  return !narrowScreen && width < MIN_SIDEBAR_WIDTH;
}
