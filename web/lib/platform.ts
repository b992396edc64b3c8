/** The one layout breakpoint: a window at most this wide counts as narrow. */
export const MOBILE_MAX_WIDTH = 600;

function userAgent(): string {
  return typeof navigator === "undefined" ? "" : navigator.userAgent.toLowerCase();
}

/** True while the window is at most 600 px wide; follows resizing. */
export function isMobileScreen(): boolean {
  return typeof window !== "undefined" && window.innerWidth <= MOBILE_MAX_WIDTH;
}

export function isIOS(): boolean {
  return /iphone|ipad|ipod/.test(userAgent());
}

export function isApplePlatform(): boolean {
  return /iphone|ipad|ipod|macintosh/.test(userAgent());
}
