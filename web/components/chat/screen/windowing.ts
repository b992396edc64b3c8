/** Messages a page back or forward moves the drawn window by. */
export const PAGE_SIZE = 15;
/** The drawn window holds up to three pages. */
export const WINDOW_SIZE = PAGE_SIZE * 3;

/** The window start kept inside [0, count − 15]. */
export function clampWindowStart(start: number, renderCount: number): number {
  return Math.max(0, Math.min(start, renderCount - PAGE_SIZE));
}

/** Where the window starts for a list shown from its end. */
export function latestWindowStart(renderCount: number): number {
  return Math.max(0, renderCount - PAGE_SIZE);
}

/** The slice of the render list that is drawn. */
export function drawnRange(start: number, renderCount: number): [number, number] {
  const from = clampWindowStart(start, renderCount);
  return [from, Math.min(renderCount, from + WINDOW_SIZE)];
}

export interface ScrollGeometry {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/** How close to the end still counts as at the bottom. */
export function bottomTolerance(narrowScreen: boolean): number {
  return narrowScreen ? 4 : 10;
}

/**
 * One scroll of the list: the new window start and whether the list is at its end.
 * Within one screen of the top (and not also near the end) the window pages back; within
 * one screen of the end it pages forward.
 */
export function windowAfterScroll(
  start: number,
  renderCount: number,
  { scrollTop, clientHeight, scrollHeight }: ScrollGeometry,
  narrowScreen: boolean,
): { start: number; atBottom: boolean } {
  const topEdge = scrollTop <= clientHeight;
  const bottomEdge = scrollTop + clientHeight >= scrollHeight - clientHeight;
  const atBottom = scrollTop + clientHeight >= scrollHeight - bottomTolerance(narrowScreen);
  let next = start;
  if (topEdge && !bottomEdge) next = start - PAGE_SIZE;
  else if (bottomEdge) next = start + PAGE_SIZE;
  return { start: clampWindowStart(next, renderCount), atBottom };
}
