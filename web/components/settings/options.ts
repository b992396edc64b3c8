import { SUBMIT_KEYS, type SubmitKey } from "@/stores/config";

/** The font sizes of the chat content on offer, in px. */
export const FONT_SIZES: readonly number[] = [12, 14, 18, 20, 24, 28, 32];

/** The value a choice holds when the stored setting is none of its options: the placeholder. */
export const NO_CHOICE = "";

/** The send key as the choice's value; an unknown stored value leaves the placeholder showing. */
export function sendKeyChoice(stored: unknown): SubmitKey | typeof NO_CHOICE {
  return SUBMIT_KEYS.includes(stored as SubmitKey) ? (stored as SubmitKey) : NO_CHOICE;
}

/** The font size as the choice's value, e.g. "18". */
export function fontSizeChoice(stored: unknown): string {
  return typeof stored === "number" && FONT_SIZES.includes(stored) ? String(stored) : NO_CHOICE;
}

/** The whole number a font-size choice stands for, or null for anything not on offer. */
export function parseFontSizeChoice(value: string): number | null {
  const size = Number(value);
  return FONT_SIZES.includes(size) ? size : null;
}

export function isSubmitKey(value: string): value is SubmitKey {
  return SUBMIT_KEYS.includes(value as SubmitKey);
}
