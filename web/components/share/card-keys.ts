// Keyboard movement through a list that draws only the cards near the screen: Tab and
// Shift+Tab cross from one card to the next even when that card is not drawn yet, the arrow
// keys move a whole card, Home and End go to the first and last card. The card is scrolled in
// first and focused once it is drawn.
import type { KeyboardEvent } from "react";

const FOCUSABLE = 'a[href], button:not([disabled]), input:not([disabled]), [tabindex]:not([tabindex="-1"])';
const FRAMES_TO_WAIT = 120;

export function focusables(card: Element): HTMLElement[] {
  return Array.from(card.querySelectorAll<HTMLElement>(FOCUSABLE));
}

interface ListKeys {
  count: number;
  scrollToIndex(index: number): void;
  /** The drawn card of this index, if any. */
  card(index: number): Element | null;
}

/** Focuses the first (or last) stop of card `index`, scrolling it in and waiting until it is drawn. */
export function focusCard({ count, scrollToIndex, card }: ListKeys, index: number, edge: "first" | "last"): void {
  if (index < 0 || index >= count) return;
  scrollToIndex(index);
  let frames = 0;
  const attempt = () => {
    const node = card(index);
    const stops = node ? focusables(node) : [];
    if (stops.length > 0) {
      (edge === "first" ? stops[0] : stops[stops.length - 1]).focus();
      return;
    }
    if (++frames < FRAMES_TO_WAIT) requestAnimationFrame(attempt);
  };
  attempt();
}

/** The target of a key pressed inside card `index`, or null when the browser should handle it. */
export function keyTarget(
  key: { key: string; shiftKey: boolean; altKey: boolean; ctrlKey: boolean; metaKey: boolean },
  index: number,
  count: number,
  place: "first" | "last" | "inside" | "only",
): { index: number; edge: "first" | "last" } | null {
  if (key.altKey || key.ctrlKey || key.metaKey) return null;
  switch (key.key) {
    case "Tab":
      if (key.shiftKey) return index > 0 && (place === "first" || place === "only") ? { index: index - 1, edge: "last" } : null;
      return index < count - 1 && (place === "last" || place === "only") ? { index: index + 1, edge: "first" } : null;
    case "ArrowDown":
      return index < count - 1 ? { index: index + 1, edge: "first" } : null;
    case "ArrowUp":
      return index > 0 ? { index: index - 1, edge: "first" } : null;
    case "Home":
      return { index: 0, edge: "first" };
    case "End":
      return { index: count - 1, edge: "first" };
    default:
      return null;
  }
}

/** The list's key handler: finds the card the focus is in and moves as `keyTarget` says. */
export function onListKeyDown(event: KeyboardEvent<HTMLElement>, list: ListKeys): void {
  const focused = event.target as HTMLElement;
  const holder = focused.closest<HTMLElement>("[data-index]");
  if (!holder || !event.currentTarget.contains(holder)) return;
  const index = Number(holder.dataset.index);
  const stops = focusables(holder);
  const at = stops.indexOf(focused);
  const place = stops.length === 1 ? "only" : at === 0 ? "first" : at === stops.length - 1 ? "last" : "inside";
  const target = keyTarget(event, index, list.count, place);
  if (!target) return;
  event.preventDefault();
  focusCard(list, target.index, target.edge);
}
