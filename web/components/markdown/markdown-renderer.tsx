"use client";

/**
 * The Markdown, math, highlighting and diagram code of the message view. It is
 * loaded on first use (see markdown-view.tsx), so nothing here may be imported
 * by the shell directly.
 */
import { memo, useDeferredValue, useMemo, type ComponentProps } from "react";
import { Fragment, jsx, jsxs } from "react/jsx-runtime";
import { toJsxRuntime, type Components } from "hast-util-to-jsx-runtime";
import { unified } from "unified";
import remarkParse from "remark-parse";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkBreaks from "remark-breaks";
import remarkRehype from "remark-rehype";
import rehypeHighlight from "rehype-highlight";
import type { Element } from "hast";
import "katex/dist/katex.min.css";
import "./markdown.css";
import { CodeBlock } from "./code-block";
import { LoadingDots } from "./loading-dots";
import { linkTarget } from "./link-rule";
import { preprocessMarkdown } from "./preprocess";
import { splitMarkdownRuns } from "./split-blocks";
import {
  MATH_OUTPUT_TAG,
  rehypeKatexMath,
  rehypeLinkRule,
  remarkDoubleDollarDisplay,
  remarkHtmlAsText,
  type MathOutputData,
} from "./syntax-plugins";

type WithNode<Tag extends keyof React.JSX.IntrinsicElements> = ComponentProps<Tag> & { node?: Element };

/** A link that follows the address rule; a refused address gives a link that does nothing. */
function MarkdownLink({ node: _node, href, target, rel: _rel, children, ...rest }: WithNode<"a">) {
  if (!href) {
    return (
      <a {...rest} role="link" aria-disabled="true">
        {children}
      </a>
    );
  }
  return (
    <a {...rest} href={href} {...linkTarget(href, target)}>
      {children}
    </a>
  );
}

function Paragraph({ node: _node, ...rest }: WithNode<"p">) {
  return <p dir="auto" {...rest} />;
}

/** KaTeX's markup for one formula, made in the rehype step. */
function MathOutput({ node }: { node?: Element }) {
  const data = node?.data as MathOutputData | undefined;
  if (!data) return null;
  // KaTeX's display markup is a span styled as a block, so a span carries both
  // kinds; double-dollar math may sit inside a paragraph, where a div may not.
  return (
    <span className={data.display ? "math-block" : "math-inline"} dangerouslySetInnerHTML={{ __html: data.html }} />
  );
}

/** Built once: a new map per render would make React remount every element. */
const COMPONENTS = {
  a: MarkdownLink,
  p: Paragraph,
  pre: CodeBlock,
  [MATH_OUTPUT_TAG]: MathOutput,
} as Partial<Components>;

/**
 * One pipeline for every piece of every message. Setting it up (the highlight.js
 * grammars, the syntax extensions) costs far more than parsing a paragraph, so
 * it is done once, not per render.
 */
const processor = unified()
  .use(remarkParse)
  .use(remarkGfm)
  .use(remarkMath, { singleDollarTextMath: true })
  .use(remarkHtmlAsText)
  .use(remarkDoubleDollarDisplay)
  .use(remarkBreaks)
  .use(remarkRehype)
  .use(rehypeKatexMath)
  // The common language set, and no guessing: an unknown or missing language stays plain.
  .use(rehypeHighlight, { detect: false })
  .use(rehypeLinkRule)
  .freeze();

/** Renders Markdown text to React elements. */
export function renderMarkdown(text: string) {
  const tree = processor.runSync(processor.parse(text), text);
  return toJsxRuntime(tree, { Fragment, jsx, jsxs, components: COMPONENTS, passNode: true, ignoreInvalidStyle: true });
}

/** One piece of a message; unchanged pieces are not parsed or drawn again. */
export const MarkdownBlock = memo(function MarkdownBlock({ text }: { text: string }) {
  return useMemo(() => renderMarkdown(text), [text]);
});

/** Characters per separately rendered run: small enough for a cheap tail, big enough to amortise each parse. */
const RUN_LENGTH = 1500;

/** Longer texts are drawn in the background on first show, behind the loading dots. */
const BACKGROUND_FIRST_DRAW = 20_000;

/**
 * A message rendered run by run (see split-blocks.ts). New text is drawn as a
 * deferred, interruptible render: React yields between runs, so a streaming
 * reply or a very long message never holds the page for one long task, and
 * typing or scrolling stays responsive meanwhile.
 */
const MarkdownRenderer = memo(function MarkdownRenderer({ content }: { content: string }) {
  const shown = useDeferredValue(content, content.length > BACKGROUND_FIRST_DRAW ? "" : content);
  const runs = useMemo(() => splitMarkdownRuns(preprocessMarkdown(shown), RUN_LENGTH), [shown]);
  if (shown === "" && content !== "") return <LoadingDots />;
  // Runs only ever grow at the end while a reply streams, so their index is a stable key.
  return runs.map((text, index) => <MarkdownBlock key={index} text={text} />);
});

export default MarkdownRenderer;
