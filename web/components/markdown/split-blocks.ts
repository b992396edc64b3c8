/**
 * Cuts a Markdown text into pieces that render the same apart as together.
 *
 * While a reply streams, only its last piece changes; the view renders each
 * piece on its own and keeps the finished ones, so a new frame parses and
 * highlights the open tail instead of the whole reply.
 *
 * A cut is made only where the parser itself starts a new block for certain:
 * after a blank line, outside a fenced code or math block, before a line that
 * is not indented and does not start a list item (which could still belong to
 * the list above). Link and footnote definitions reach across the whole text,
 * so a text with any of them stays in one piece.
 */

const DEFINITION = /^[ \t>]*(?:(?:[-*+]|\d{1,9}[.)])[ \t]+)?\[[^\]\n]+\]:/m;
const LIST_ITEM = /^(?:[-*+]|\d{1,9}[.)])(?:[ \t]|$)/;
const BLANK = /^[ \t\r]*$/;
const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,}|\${2,})(.*)$/;

interface Fence {
  marker: string;
  length: number;
}

function fenceOpenedBy(line: string): Fence | undefined {
  const match = FENCE_OPEN.exec(line);
  if (!match) return undefined;
  const [, run, rest] = match;
  const marker = run[0];
  // "```js```" on one line is a code span and "$$x$$" inline math, not fences.
  if (marker !== "~" && rest.includes(marker)) return undefined;
  return { marker, length: run.length };
}

function closesFence(line: string, fence: Fence): boolean {
  const match = /^ {0,3}(`+|~+|\$+)[ \t\r]*$/.exec(line);
  return !!match && match[1][0] === fence.marker && match[1].length >= fence.length;
}

/** The pieces of `text`, in order; joined they give `text` back. */
export function splitMarkdownBlocks(text: string): string[] {
  if (DEFINITION.test(text)) return [text];
  const blocks: string[] = [];
  let blockStart = 0;
  let fence: Fence | undefined;
  let afterBlank = false;
  for (let lineStart = 0; lineStart < text.length; ) {
    const newline = text.indexOf("\n", lineStart);
    const lineEnd = newline < 0 ? text.length : newline;
    const line = text.slice(lineStart, lineEnd);
    if (fence) {
      if (closesFence(line, fence)) fence = undefined;
    } else if (BLANK.test(line)) {
      afterBlank = true;
    } else {
      const indented = line[0] === " " || line[0] === "\t";
      if (afterBlank && lineStart > blockStart && !indented && !LIST_ITEM.test(line)) {
        blocks.push(text.slice(blockStart, lineStart));
        blockStart = lineStart;
      }
      afterBlank = false;
      fence = fenceOpenedBy(line);
    }
    lineStart = lineEnd + 1;
  }
  blocks.push(text.slice(blockStart));
  return blocks;
}

/**
 * The pieces of `text` joined into runs of at least `minLength` characters
 * (the last run may be shorter). Every parse has a fixed setup cost, so a long
 * message drawn in tiny pieces would take longer than drawn whole; runs of a
 * few kilobytes keep that cost low while the open tail stays small.
 */
export function splitMarkdownRuns(text: string, minLength: number): string[] {
  const runs: string[] = [];
  let run = "";
  for (const block of splitMarkdownBlocks(text)) {
    run += block;
    if (run.length >= minLength) {
      runs.push(run);
      run = "";
    }
  }
  if (run || runs.length === 0) runs.push(run);
  return runs;
}
