// Key caps and the palette's search for the painting screen's commands.

const CAPS: Record<string, string> = {
  Shift: "⇧",
  Escape: "esc",
  Backspace: "⌫",
  Delete: "⌦",
  Enter: "↵",
  ArrowLeft: "←",
  ArrowRight: "→",
  ArrowUp: "↑",
  ArrowDown: "↓",
};

/** The cap of one key; "Meta" is ⌘ on a Mac and ^ (Control) elsewhere. */
export function keyCap(key: string, mac: boolean): string {
  if (key === "Meta") return mac ? "⌘" : "^";
  return CAPS[key] ?? key.toUpperCase();
}

/** A binding's "Meta" is Control off the Mac. */
export function matchesBinding(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey">, keys: string[], mac: boolean): boolean {
  const wantsMeta = keys.includes("Meta");
  const modifier = mac ? event.metaKey : event.ctrlKey;
  const main = keys.find((k) => k !== "Meta");
  return wantsMeta === modifier && main !== undefined && event.key.toLowerCase() === main.toLowerCase();
}

/**
 * Fuzzy prefix search: the name starts with the query's first character and holds the
 * rest of it in order (case ignored). An empty query matches everything.
 */
export function fuzzyPrefixMatch(query: string, name: string): boolean {
  const q = query.trim().toLowerCase();
  const n = name.toLowerCase();
  if (q === "") return true;
  if (!n.startsWith(q[0])) return false;
  let at = 1;
  for (const char of q.slice(1)) {
    const found = n.indexOf(char, at);
    if (found < 0) return false;
    at = found + 1;
  }
  return true;
}
