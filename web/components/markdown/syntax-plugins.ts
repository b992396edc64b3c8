/**
 * Small remark and rehype steps of the message pipeline.
 *
 * They walk the trees themselves instead of pulling in the unist helpers, which
 * are only transitive dependencies of the Markdown packages.
 */
import katex from "katex";
import { clickableLinkAddress } from "./link-rule";
import type { Element, ElementContent, Root as HastRoot, RootContent as HastContent } from "hast";
import type { Root as MdastRoot, RootContent as MdastContent } from "mdast";

type MdastParent = { type: string; children: MdastContent[] };
type HastParent = { type: string; children: (HastContent | ElementContent)[] };

/** Parents whose children are blocks rather than inline text. */
const FLOW_PARENTS = new Set(["root", "blockquote", "listItem", "footnoteDefinition"]);

/**
 * Shows HTML written in a message as the text that was typed. Without this the
 * renderer would silently drop it; interpreting it is out of the question.
 * Block-level HTML becomes a paragraph so that its line breaks survive.
 */
export function remarkHtmlAsText() {
  return (tree: MdastRoot) => {
    const walk = (parent: MdastParent) => {
      parent.children.forEach((child, index) => {
        if (child.type === "html") {
          const text: MdastContent = { type: "text", value: child.value, position: child.position };
          parent.children[index] = FLOW_PARENTS.has(parent.type)
            ? { type: "paragraph", children: [text], position: child.position }
            : text;
        } else if ("children" in child) {
          walk(child as MdastParent);
        }
      });
    };
    walk(tree as MdastParent);
  };
}

/**
 * Math between double dollars inside a line (what \[…\] turns into) is shown in
 * display style; the parser alone would draw it inline like single-dollar math.
 */
export function remarkDoubleDollarDisplay() {
  return (tree: MdastRoot, file: { value?: unknown }) => {
    const source = String(file.value ?? "");
    const walk = (parent: MdastParent) => {
      for (const child of parent.children) {
        if (child.type === "inlineMath") {
          const start = child.position?.start.offset;
          if (start !== undefined && source.startsWith("$$", start)) {
            child.data = { ...child.data, hProperties: { className: ["language-math", "math-display"] } };
          }
        } else if ("children" in child) {
          walk(child as MdastParent);
        }
      }
    };
    walk(tree as MdastParent);
  };
}

/** Name of the element that carries rendered math to the view. */
export const MATH_OUTPUT_TAG = "math-output";

/** Data of a math element: KaTeX's markup, shown by the view as it is. */
export interface MathOutputData {
  html: string;
  display: boolean;
}

/** The text inside a hast node, as written. */
export function hastText(node: HastContent | ElementContent | HastRoot): string {
  if (node.type === "text") return node.value;
  if ("children" in node) return node.children.map((child) => hastText(child)).join("");
  return "";
}

/**
 * KaTeX renders text that came from a model, so it trusts no command (no links,
 * pictures, classes or attributes from the formula), caps sizes and macro
 * expansion, and reports TeX errors inside the formula instead of throwing.
 */
const KATEX_OPTIONS = {
  throwOnError: false,
  trust: false,
  strict: "ignore",
  maxSize: 50,
  maxExpand: 1000,
  output: "htmlAndMathml",
} as const;

/**
 * Renders a formula; a failure that is not a TeX error (KaTeX shows those
 * itself) leaves the source in a red span.
 */
export function renderMath(tex: string, display: boolean): string {
  try {
    return katex.renderToString(tex, { ...KATEX_OPTIONS, displayMode: display });
  } catch {
    return `<span class="math-error">${escapeHtml(tex)}</span>`;
  }
}

function escapeHtml(text: string): string {
  return text.replace(/[&<>"']/g, (ch) => `&#${ch.charCodeAt(0)};`);
}

function classesOf(element: Element): string[] {
  const names = element.properties?.className;
  return Array.isArray(names) ? names.map(String) : [];
}

/**
 * Turns the math elements of the parser (`code.language-math`, inside a `pre`
 * for display math) into KaTeX output.
 */
export function rehypeKatexMath() {
  return (tree: HastRoot) => {
    const walk = (parent: HastParent) => {
      parent.children.forEach((child, index) => {
        if (child.type !== "element") return;
        const code = child.tagName === "pre" && child.children.length === 1 ? child.children[0] : child;
        if (code.type === "element" && code.tagName === "code" && classesOf(code).includes("language-math")) {
          const display = code !== child || classesOf(code).includes("math-display");
          const data: MathOutputData = { html: renderMath(hastText(code), display), display };
          parent.children[index] = { type: "element", tagName: MATH_OUTPUT_TAG, properties: {}, children: [], data } as Element;
          return;
        }
        walk(child);
      });
    };
    walk(tree as HastParent);
  };
}

/**
 * Applies the link rule to every link: a refused address is removed, which
 * leaves a link that does nothing. Picture addresses are kept as written, so
 * data URLs of pictures show.
 */
export function rehypeLinkRule() {
  return (tree: HastRoot) => {
    const walk = (parent: HastParent) => {
      for (const child of parent.children) {
        if (child.type !== "element") continue;
        if (child.tagName === "a" && child.properties.href !== undefined) {
          const address = clickableLinkAddress(String(child.properties.href));
          if (address === undefined) delete child.properties.href;
          else child.properties.href = address;
        }
        walk(child);
      }
    };
    walk(tree as HastParent);
  };
}
