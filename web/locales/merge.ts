type Tree = { [key: string]: unknown };

function isGroup(value: unknown): value is Tree {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/**
 * Lays `overlay` over `base` and returns a new tree; neither input is changed.
 * Nested groups merge key by key; any other value of the overlay (a text, a
 * function, an empty text too) replaces the base value.
 */
export function mergeLocale<T>(base: T, overlay: unknown): T {
  if (!isGroup(base) || !isGroup(overlay)) return base;
  const merged: Tree = { ...base };
  for (const [key, value] of Object.entries(overlay)) {
    merged[key] = isGroup(value) && isGroup(merged[key]) ? mergeLocale(merged[key], value) : value;
  }
  return merged as T;
}
