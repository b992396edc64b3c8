import type { Hint } from "@/stores/prompt-hints";
import { commandHints } from "./commands";

/**
 * What a change of the input text does to the hint list: a new list, a prompt search
 * (the prompt library answers later), or nothing.
 */
export type HintChange = { kind: "set"; hints: Hint[] } | { kind: "search" } | { kind: "keep" };

export function hintChangeForText(text: string): HintChange {
  if (text.trim() === "") return { kind: "set", hints: [] };
  if (text.startsWith(":")) return { kind: "set", hints: commandHints(text) };
  if (text.startsWith("/")) return { kind: "search" };
  return { kind: "keep" };
}

/**
 * The selected hint after an arrow key. The list is drawn bottom-up, so ArrowUp moves to
 * the next hint and ArrowDown back; both stop at the ends.
 */
export function moveHintSelection(selected: number, count: number, key: "ArrowUp" | "ArrowDown"): number {
  if (count <= 0) return 0;
  const next = key === "ArrowUp" ? selected + 1 : selected - 1;
  return Math.max(0, Math.min(count - 1, next));
}
