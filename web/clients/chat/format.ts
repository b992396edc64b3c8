const JSON_FENCE = "```json";

/**
 * A value as a fenced JSON block, the form in which failures become visible text inside a
 * reply. A text that already is such a block is kept as it is.
 */
export function formatAsJsonBlock(value: unknown): string {
  let text: string;
  if (typeof value === "string") {
    text = value;
  } else {
    text = stringify(value);
    // Errors and other objects without own enumerable fields say more through their own text.
    if (text === "{}") text = String(value);
  }
  if (text.startsWith(JSON_FENCE)) return text;
  return [JSON_FENCE, text, "```"].join("\n");
}

function stringify(value: unknown): string {
  try {
    const text = JSON.stringify(value, null, 2);
    return text === undefined ? String(value) : text;
  } catch {
    // Cycles and big integers cannot be written as JSON.
    return String(value);
  }
}
