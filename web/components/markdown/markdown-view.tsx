"use client";

import { lazy, memo, Suspense, type ComponentProps } from "react";
import { cn } from "@/lib/utils";

// The parser, KaTeX, highlight.js and Mermaid are heavy; the first message shown loads them.
const MarkdownRenderer = lazy(() => import("./markdown-renderer"));

/** Three dots that pulse one after the other while a reply is on its way. */
export function LoadingDots() {
  return (
    <span role="status" aria-label="loading" className="inline-flex items-center gap-1 py-1" data-testid="markdown-loading">
      {[0, 150, 300].map((delay) => (
        <span key={delay} className="size-1.5 animate-bounce rounded-full bg-current opacity-60" style={{ animationDelay: `${delay}ms` }} />
      ))}
    </span>
  );
}

export interface MarkdownViewProps extends Omit<ComponentProps<"div">, "children" | "content"> {
  /** The message's text. */
  content: string;
  /** Shows the loading indicator instead of the text. */
  loading?: boolean;
  /** Font size of the whole view, in pixels. */
  fontSize?: number;
}

/**
 * A message's text as rich text: Markdown with tables and task lists, TeX math,
 * highlighted code with a copy button, and Mermaid diagrams. Context-menu and
 * double-click handlers, like any other container props, go to the container.
 */
export const MarkdownView = memo(function MarkdownView({
  content,
  loading = false,
  fontSize = 14,
  className,
  style,
  ...container
}: MarkdownViewProps) {
  return (
    <div {...container} className={cn("markdown-body", className)} style={{ ...style, fontSize: `${fontSize}px` }} dir="auto">
      {loading ? (
        <LoadingDots />
      ) : (
        <Suspense fallback={<LoadingDots />}>
          <MarkdownRenderer content={content} />
        </Suspense>
      )}
    </div>
  );
});
