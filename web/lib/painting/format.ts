import { format, formatDistance } from "date-fns";

const DAY_MS = 86_400_000;

/** A date divider: "Dec 3, 4:05 PM" for a day or older, else "5 minutes ago". */
export function dividerText(time: number, now: number): string {
  if (now - time >= DAY_MS) return format(time, "LLL d, p");
  return formatDistance(time, now, { addSuffix: true }).replace(/^about /, "");
}

/** Pixels of blur that show how little of the initial image survives. */
export function blurForStrength(strength: number): number {
  return 50 * Math.pow(1 - strength, 8) + 3 * (1 - strength);
}

/** A typed number rounded to a field's step, without binary-fraction noise. */
export function roundToStep(value: number, step: number): number {
  const decimals = (String(step).split(".")[1] ?? "").length;
  return Number((Math.round(value / step) * step).toFixed(decimals));
}

export function clampTo(value: number, min: number, max: number): number {
  return Math.min(max, Math.max(min, value));
}
