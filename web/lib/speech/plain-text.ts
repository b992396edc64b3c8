// A reply's Markdown as the text to speak: formatting dropped, formulas said in words, code,
// tables, HTML and other things that cannot be read aloud left out, paragraphs separated by a
// blank line.
import type { Nodes, Root } from "mdast";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkParse from "remark-parse";
import { unified } from "unified";
import { texToWords, type ReadingLanguage } from "./tex-words";

// Formulas are found as the message view finds them, "$…$" included.
const parser = unified().use(remarkParse).use(remarkGfm).use(remarkMath, { singleDollarTextMath: true });

// Front matter is only recognised at the very start, as a block fenced by "---" lines.
const FRONT_MATTER = /^---\r?\n[\s\S]*?\r?\n---\r?\n?/;

const DROPPED = new Set(["code", "html", "table", "definition", "footnoteDefinition", "footnoteReference", "thematicBreak", "yaml"]);
const BLOCK_CONTAINERS = new Set(["root", "blockquote", "list", "listItem"]);

function inlineText(node: Nodes, language: ReadingLanguage): string {
  switch (node.type) {
    case "text":
    case "inlineCode":
      return node.value;
    case "inlineMath":
    case "math":
      return texToWords(node.value, language);
    case "break":
      return "\n";
    case "image":
      return node.alt || node.title || "";
    case "imageReference":
      return node.alt || "";
    default:
      if (DROPPED.has(node.type)) return "";
      return "children" in node ? (node.children as Nodes[]).map((child) => inlineText(child, language)).join("") : "";
  }
}

function blocks(node: Nodes, language: ReadingLanguage, out: string[]): void {
  if (DROPPED.has(node.type)) return;
  if (BLOCK_CONTAINERS.has(node.type) && "children" in node) {
    for (const child of node.children as Nodes[]) blocks(child, language, out);
    return;
  }
  const text = inlineText(node, language);
  const trimmed = text.trim();
  if (trimmed) out.push(trimmed);
}

/** `markdown` as text to speak; formulas are said in `language` (the voice's). */
export function markdownToPlainText(markdown: string, language: ReadingLanguage = "zh"): string {
  const tree = parser.parse(markdown.replace(FRONT_MATTER, "")) as Root;
  const out: string[] = [];
  blocks(tree, language, out);
  return out.join("\n\n");
}
