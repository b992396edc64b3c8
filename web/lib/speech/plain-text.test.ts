import { expect, test } from "vitest";
import { markdownToPlainText } from "./plain-text";

test.each([
  { what: "headings become paragraphs", markdown: "# Title\n\nBody text.", text: "Title\n\nBody text." },
  { what: "emphasis, strong, strike-through and links keep their text", markdown: "*a* **b** ~~c~~ [d](https://x.test) `e`", text: "a b c d e" },
  { what: "link references keep their text, definitions go", markdown: "See [the docs][1].\n\n[1]: https://x.test", text: "See the docs." },
  { what: "lists and quotes keep their text", markdown: "- one\n- two\n\n> quoted", text: "one\n\ntwo\n\nquoted" },
  { what: "images become their alternative text, else their title", markdown: "![a cat](c.png) ![](d.png \"a dog\") ![](e.png)", text: "a cat a dog" },
  { what: "code blocks, HTML, tables and rules are left out", markdown: "Before.\n\n```js\nx()\n```\n\n<div>html</div>\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n---\n\nAfter.", text: "Before.\n\nAfter." },
  { what: "footnotes are left out", markdown: "Claim[^1].\n\n[^1]: Source.", text: "Claim." },
  { what: "front matter is left out", markdown: "---\ntitle: x\n---\nHello.", text: "Hello." },
  { what: "a hard line break becomes a newline", markdown: "line one  \nline two", text: "line one\nline two" },
  { what: "Chinese text is kept as it is", markdown: "## 你好\n\n今天**天气**真热啊。", text: "你好\n\n今天天气真热啊。" },
])("$what", ({ markdown, text }) => {
  expect(markdownToPlainText(markdown)).toBe(text);
});

test.each([
  { what: "inline formulas, in English", markdown: "The area is $\\pi r^2$.", language: "en" as const, text: "The area is pi r squared." },
  { what: "inline formulas, in Chinese", markdown: "面积是 $\\pi r^2$。", language: "zh" as const, text: "面积是 派r的平方。" },
  { what: "a formula block becomes a paragraph", markdown: "So:\n\n$$\n\\frac{a}{b}\n$$\n\nDone.", language: "en" as const, text: "So:\n\na over b\n\nDone." },
  { what: "dollars in code stay code", markdown: "Run `echo $HOME $PATH` now.", language: "en" as const, text: "Run echo $HOME $PATH now." },
])("$what", ({ markdown, language, text }) => {
  expect(markdownToPlainText(markdown, language)).toBe(text);
});
