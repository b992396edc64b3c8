"use client";

/**
 * The Markdown, math, highlighting and diagram code of the message view. It is
 * loaded on first use (see markdown-view.tsx), so nothing here may be imported
 * by the shell directly.
 */
import { memo, useMemo, type ComponentProps } from "react";
import Markdown, { type Components, type UrlTransform } from "react-markdown";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import remarkBreaks from "remark-breaks";
import rehypeHighlight from "rehype-highlight";
import type { Element } from "hast";
import "katex/dist/katex.min.css";
import "./markdown.css";
import { CodeBlock } from "./code-block";
import { clickableLinkAddress, linkTarget } from "./link-rule";
import { preprocessMarkdown } from "./preprocess";
import { splitMarkdownBlocks } from "./split-blocks";
import {
  MATH_OUTPUT_TAG,
  rehypeKatexMath,
  remarkDoubleDollarDisplay,
  remarkHtmlAsText,
  type MathOutputData,
} from "./syntax-plugins";

type WithNode<Tag extends keyof React.JSX.IntrinsicElements> = ComponentProps<Tag> & { node?: Element };

/** A link that follows the address rule; a refused address gives a link that does nothing. */
function MarkdownLink({ node: _node, href, target, rel: _rel, children, ...rest }: WithNode<"a">) {
  if (!href) {
    return (
      <a {...rest} role="link" aria-disabled="true" data-refused-link="">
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
} as Components;

const REMARK_PLUGINS = [
  remarkGfm,
  [remarkMath, { singleDollarTextMath: true }],
  remarkHtmlAsText,
  remarkDoubleDollarDisplay,
  remarkBreaks,
] as ComponentProps<typeof Markdown>["remarkPlugins"];

// The common language set, and no guessing: an unknown or missing language stays plain.
const REHYPE_PLUGINS = [rehypeKatexMath, [rehypeHighlight, { detect: false }]] as ComponentProps<
  typeof Markdown
>["rehypePlugins"];

/** Pictures keep their address (data URLs of pictures must show); links follow the link rule. */
const transformUrl: UrlTransform = (url, key, node) =>
  key === "src" && node.tagName === "img" ? url : (clickableLinkAddress(url) ?? "");

/** One piece of a message; unchanged pieces are not parsed or drawn again. */
export const MarkdownBlock = memo(function MarkdownBlock({ text }: { text: string }) {
  return (
    <Markdown
      remarkPlugins={REMARK_PLUGINS}
      rehypePlugins={REHYPE_PLUGINS}
      components={COMPONENTS}
      urlTransform={transformUrl}
    >
      {text}
    </Markdown>
  );
});

/** A message rendered piece by piece; see split-blocks.ts for why. */
const MarkdownRenderer = memo(function MarkdownRenderer({ content }: { content: string }) {
  const blocks = useMemo(() => splitMarkdownBlocks(preprocessMarkdown(content)), [content]);
  // Pieces only ever grow at the end while a reply streams, so their index is a stable key.
  return blocks.map((text, index) => <MarkdownBlock key={index} text={text} />);
});

export default MarkdownRenderer;
