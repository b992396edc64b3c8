"use client";

import { lazy, memo, Suspense, type ComponentProps } from "react";
import { cn } from "@/lib/utils";
import { LoadingDots } from "./loading-dots";

// The parser, KaTeX, highlight.js and Mermaid are heavy; the first message shown loads them.
const MarkdownRenderer = lazy(() => import("./markdown-renderer"));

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
