/**
 * Text rewrites applied to a message before it is parsed as Markdown.
 *
 * Models write amounts like "$5" that the math syntax would read as the start of
 * a formula, and they write TeX with \( \) and \[ \] delimiters that the parser
 * does not know. Both are fixed here, outside code: whatever sits in a code span
 * or a fenced block is shown exactly as typed.
 */

/**
 * Escapes every "$" directly followed by a digit, so "$5 and $10" stays plain
 * text; the end of the text counts as a blank. A dollar that is already escaped
 * (an odd run of backslashes before it) is left alone: escaping it again would
 * turn the backslash into text and the dollar back into a delimiter.
 */
export function escapeDollarDigits(text: string): string {
  return text.replace(/(\\*)\$(?=\d)/g, (match, slashes: string) =>
    slashes.length % 2 === 1 ? match : `${slashes}\\$`,
  );
}

/**
 * `indexOf` that remembers its last answer. The scanner asks for the next
 * closing delimiter from ever later positions; reusing the answer keeps a text
 * full of unmatched openers linear instead of quadratic.
 */
function makeFinder(text: string, needle: string): (from: number) => number {
  let askedFrom = 0;
  let found = -2;
  return (from) => {
    const stillValid = found === -1 ? from >= askedFrom : found >= from && from >= askedFrom;
    if (!stillValid) {
      askedFrom = from;
      found = text.indexOf(needle, from);
    }
    return found;
  };
}

const TILDE_FENCE = /^ {0,3}~~~/gm;

/** Whether only up to three spaces stand between the start of its line and `at`. */
function startsLine(text: string, at: number): boolean {
  let j = at - 1;
  while (j >= 0 && at - j <= 4 && text[j] === " ") j--;
  return at - j <= 4 && (j < 0 || text[j] === "\n");
}

/**
 * Rewrites a message for the Markdown parser: dollar-digit escapes, then
 * \[…\] as $$…$$ and \(…\) as $…$, with code spans and blocks kept literal.
 *
 * One left-to-right scan; at each position a code span or block wins over
 * display math, which wins over inline math:
 * - three backticks run to the next three backticks (across lines), one backtick
 *   to the next backtick on the same line; an unclosed fence runs to the end, as
 *   the parser reads it, so a code block that is still streaming never shows
 *   rewritten text; "~~~" fences at the start of a line count as code too;
 * - \[ runs to the next \] (across lines), with a non-empty body that does not
 *   end in a backslash;
 * - \( runs to the next \) on the same line; an empty pair is left as typed.
 */
export function preprocessMarkdown(text: string): string {
  const nextTriple = makeFinder(text, "```");
  const nextTick = makeFinder(text, "`");
  const nextNewline = makeFinder(text, "\n");
  const nextDisplayClose = makeFinder(text, "\\]");
  const nextInlineClose = makeFinder(text, "\\)");
  const sameLine = (from: number, at: number) => {
    const newline = nextNewline(from);
    return at >= 0 && (newline < 0 || at < newline);
  };

  let out = "";
  let plainFrom = 0;
  const emit = (start: number, end: number, replacement: string) => {
    out += escapeDollarDigits(text.slice(plainFrom, start)) + replacement;
    plainFrom = end;
  };

  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === "`") {
      if (text.startsWith("```", i)) {
        const close = nextTriple(i + 3);
        const end = close < 0 ? text.length : close + 3;
        emit(i, end, text.slice(i, end));
        i = end;
        continue;
      }
      const close = nextTick(i + 1);
      if (sameLine(i + 1, close)) {
        emit(i, close + 1, text.slice(i, close + 1));
        i = close + 1;
        continue;
      }
    } else if (ch === "~" && text.startsWith("~~~", i) && startsLine(text, i)) {
      TILDE_FENCE.lastIndex = i + 3;
      const close = TILDE_FENCE.exec(text);
      const end = close ? close.index + close[0].length : text.length;
      emit(i, end, text.slice(i, end));
      i = end;
      continue;
    } else if (ch === "\\" && text[i + 1] === "[") {
      const close = nextDisplayClose(i + 2);
      if (close > i + 2 && text[close - 1] !== "\\") {
        emit(i, close + 2, `$$${escapeDollarDigits(text.slice(i + 2, close))}$$`);
        i = close + 2;
        continue;
      }
    } else if (ch === "\\" && text[i + 1] === "(") {
      const close = nextInlineClose(i + 2);
      if (close > i + 2 && sameLine(i + 2, close)) {
        emit(i, close + 2, `$${escapeDollarDigits(text.slice(i + 2, close))}$`);
        i = close + 2;
        continue;
      }
    }
    i++;
  }
  return out + escapeDollarDigits(text.slice(plainFrom));
}
