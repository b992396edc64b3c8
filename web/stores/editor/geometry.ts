// The view's fit scale and the rules that keep the crop and extend rectangles valid while
// they are dragged.
import type { ExtenderDirection, Rect } from "./defaults";

/** The scale at which the picture fits the window, leaving 200 px of height for the bars. */
export function fitScale(width: number, height: number, windowWidth: number, windowHeight: number): number {
  if (width <= 0 || height <= 0) return 1;
  if (width > windowWidth || height > windowHeight - 200) {
    return Math.min(windowWidth / width, (windowHeight - 200) / height);
  }
  return 1;
}

/** The crop rectangle centred on a picture, 512 × 512 (it may start left of and above it). */
export function centredCropper(width: number, height: number): Rect {
  return { x: Math.round((width - 512) / 2), y: Math.round((height - 512) / 2), width: 512, height: 512 };
}

/** One axis of a crop drag: `start`/`length` as dragged, `was` as before, `side` the picture's. */
export function clampCropAxis(
  start: number,
  length: number,
  wasStart: number,
  wasLength: number,
  side: number,
): { start: number; length: number } {
  const min = Math.min(512, side);
  if (length === wasLength && start !== wasStart) {
    // Moving.
    if (start < 0) start = 0;
    if (start + length > side) start = side - length;
    return { start, length };
  }
  if (length < min) {
    start = start === wasStart ? start : start + length - min;
    length = min;
  }
  if (start < 0) {
    length += start;
    start = 0;
  }
  if (start + length > side) length = side - start;
  return { start, length };
}

/** One axis of an extend drag; `picture` is the picture's side on that axis. */
export function clampExtendAxis(
  start: number,
  length: number,
  wasStart: number,
  wasLength: number,
  picture: number,
  containPicture: boolean,
): { start: number; length: number } {
  const min = Math.min(512, picture);
  if (length < min) {
    start = start === wasStart ? start : start + length - min;
    length = min;
  }
  if (containPicture) {
    if (start !== wasStart && start > 0) {
      start = 0;
      length = wasLength - Math.abs(wasStart);
    }
    if (start === wasStart && length < Math.abs(start) + picture) length = Math.abs(start) + picture;
  }
  return { start, length };
}

export function clampCropper(next: Rect, was: Rect, width: number, height: number): Rect {
  const x = clampCropAxis(next.x, next.width, was.x, was.width, width);
  const y = clampCropAxis(next.y, next.height, was.y, was.height, height);
  return { x: x.start, y: y.start, width: x.length, height: y.length };
}

export function clampExtender(next: Rect, was: Rect, width: number, height: number, direction: ExtenderDirection): Rect {
  const contain = direction === "xy";
  const x = clampExtendAxis(next.x, next.width, was.x, was.width, width, contain);
  const y = clampExtendAxis(next.y, next.height, was.y, was.height, height, contain);
  return { x: x.start, y: y.start, width: x.length, height: y.length };
}
