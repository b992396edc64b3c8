// @vitest-environment jsdom
import { afterEach, describe, expect, test } from "vitest";
import { cleanup, render } from "@testing-library/react";
import { MarkdownBlock } from "./markdown-renderer";
import { splitMarkdownBlocks, splitMarkdownRuns } from "./split-blocks";

afterEach(cleanup);

/** Documents whose pieces could render differently from the whole if cut in the wrong place. */
const DOCUMENTS: [name: string, text: string, pieces: number][] = [
  ["paragraphs and a heading", "# Title\n\npara one\nline two\n\nlast", 3],
  ["a loose list stays whole", "- a\n\n- b\n\n  more of b\n\n1. x\n\n2. y\n\ntext", 2],
  ["a fence with blank lines", "```js\nconst a = 1;\n\n\nconst b = 2;\n```\n\nafter", 2],
  ["a longer fence containing a shorter one", "````\n```\n\nin\n```\n````\n\nout", 2],
  ["a tilde fence containing backticks", "~~~\n```\n\nx\n~~~\n\ny", 2],
  ["an unclosed fence runs to the end", "intro\n\n```py\nprint(1)\n\nprint(2)", 2],
  ["a math block with a blank line", "$$\na\n\nb\n$$\n\nafter", 2],
  ["double-dollar math on one line is not a fence", "$$x$$\n\nnext", 2],
  ["indented code after a paragraph", "para\n\n    code\n\n    more\n\nend", 2],
  ["block quotes", "> q\n\n> r\n\nplain", 3],
  ["a table", "| a | b |\n|---|---|\n| 1 | 2 |\n\nnext", 2],
  ["a thematic break", "para\n\n---\n\nnext", 3],
  ["footnotes reach across the text", "text[^1]\n\nmore\n\n[^1]: note", 1],
  ["link definitions reach across the text", "see [a][r]\n\nmore\n\n[r]: https://example.com", 1],
  ["HTML with blank lines", "<div>\n\nx\n\n</div>", 3],
];

function html(node: Element): string {
  return node.innerHTML.replace(/>\s+</g, "><");
}

describe("splitMarkdownBlocks", () => {
  test.each(DOCUMENTS)("%s: pieces join back to the text", (_name, text, pieces) => {
    const blocks = splitMarkdownBlocks(text);
    expect(blocks.join("")).toBe(text);
    expect(blocks).toHaveLength(pieces);
  });

  test.each(DOCUMENTS)("%s: pieces render as the whole does", (_name, text) => {
    const whole = render(<MarkdownBlock text={text} />).container;
    const pieces = render(
      <>
        {splitMarkdownBlocks(text).map((piece, index) => (
          <MarkdownBlock key={index} text={piece} />
        ))}
      </>,
    ).container;
    expect(html(pieces)).toBe(html(whole));
  });

  test("the text before a growing tail keeps its pieces", () => {
    const reply = "# Plan\n\nFirst, a table:\n\n| a |\n|---|\n| 1 |\n\n```js\nlet x = 1;\n\nx++;\n```\n\nDone.";
    let previous: string[] = [];
    for (let length = 1; length <= reply.length; length++) {
      const blocks = splitMarkdownBlocks(reply.slice(0, length));
      // Every piece but the last two is final once the next has started.
      for (let i = 0; i < previous.length - 2; i++) expect(blocks[i]).toBe(previous[i]);
      previous = blocks;
    }
    expect(previous).toHaveLength(5);
  });
});

describe("splitMarkdownRuns", () => {
  const reply = Array.from({ length: 40 }, (_, i) => `## Step ${i}\n\nDo thing ${i}.\n`).join("\n");

  test("joins pieces into runs of at least the given length, the last one open", () => {
    const runs = splitMarkdownRuns(reply, 100);
    expect(runs.join("")).toBe(reply);
    expect(runs.length).toBeGreaterThan(1);
    for (const run of runs.slice(0, -1)) expect(run.length).toBeGreaterThanOrEqual(100);
  });

  test("runs before the open one do not change while the text grows", () => {
    let previous: string[] = [];
    for (let length = 1; length <= reply.length; length += 7) {
      const runs = splitMarkdownRuns(reply.slice(0, length), 100);
      for (let i = 0; i < previous.length - 2; i++) expect(runs[i]).toBe(previous[i]);
      previous = runs;
    }
  });

  test("an empty text is one empty run", () => {
    expect(splitMarkdownRuns("", 100)).toEqual([""]);
  });
});
