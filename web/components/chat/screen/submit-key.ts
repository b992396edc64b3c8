import type { SubmitKey } from "@/stores/config";

/** What the submit rule reads of a key press. */
export interface KeyPress {
  key: string;
  keyCode?: number;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing?: boolean;
}

/** Key code browsers report while an input method is handling the key. */
export const IME_KEY_CODE = 229;

const REQUIRED: Record<SubmitKey, "none" | "altKey" | "ctrlKey" | "shiftKey" | "metaKey"> = {
  Enter: "none",
  "Ctrl + Enter": "ctrlKey",
  "Shift + Enter": "shiftKey",
  "Alt + Enter": "altKey",
  "Meta + Enter": "metaKey",
};

const MODIFIERS = ["altKey", "ctrlKey", "shiftKey", "metaKey"] as const;

/**
 * Whether a key press sends the input. An Enter that an input method is still composing
 * with (its own flag, key code 229, or a composition the window saw start and not end)
 * only confirms the candidate; the modifiers must be exactly the configured ones.
 */
export function isSubmitKeyPress(press: KeyPress, submitKey: SubmitKey, windowComposing: boolean, hintsShown: boolean): boolean {
  if (press.key !== "Enter") return false;
  if (press.keyCode === IME_KEY_CODE || press.isComposing || windowComposing || hintsShown) return false;
  const required = REQUIRED[submitKey] ?? "none";
  return MODIFIERS.every((modifier) => press[modifier] === (modifier === required));
}

