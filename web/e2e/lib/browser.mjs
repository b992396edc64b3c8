import { chromium } from "playwright-core";

export const CHROMIUM = process.env.QUORVEL_E2E_CHROMIUM || "/usr/bin/chromium";

/**
 * Debian's Chromium, headless, with nothing that reaches the network on its own.
 * Playwright gives every launch a fresh temporary profile (--user-data-dir). `args` adds
 * switches, such as a fake microphone for the voice tests.
 */
export function launchChromium({ args = [] } = {}) {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    chromiumSandbox: false,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      ...args,
    ],
  });
}
