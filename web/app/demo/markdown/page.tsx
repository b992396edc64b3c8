"use client";

import { useEffect, useState } from "react";
import { MarkdownView } from "@/components/markdown";

/** What the browser tests and the streaming benchmark drive through `window.markdownHarness`. */
export interface MarkdownHarness {
  setContent(content: string): void;
  setLoading(loading: boolean): void;
  setFontSize(fontSize: number): void;
  /** Shows the text in a plain <pre> instead of the view: the benchmark's baseline. */
  setPlain(plain: boolean): void;
}

declare global {
  interface Window {
    markdownHarness?: MarkdownHarness;
  }
}

const SAMPLE = [
  "# Rich text check",
  "Inline math \\(a+b\\), display math:",
  "\\[\\int_0^1 x^2\\,dx = \\frac{1}{3}\\]",
  "Prices from $5 to $10 stay plain.",
  "| Language | Typed |\n|---|---|\n| TypeScript | yes |\n| Python | no |",
  "```ts\nconst answer: number = 42;\n```",
  "```mermaid\nflowchart LR\n  A[Ask] --> B[Answer]\n```",
].join("\n\n");

/**
 * A page for checking message rendering in a real browser: the view with a
 * sample text that tests and benchmarks replace. Not linked from anywhere.
 */
export default function MarkdownDemoPage() {
  const [content, setContent] = useState(SAMPLE);
  const [loading, setLoading] = useState(false);
  const [fontSize, setFontSize] = useState(14);
  const [plain, setPlain] = useState(false);
  useEffect(() => {
    window.markdownHarness = { setContent, setLoading, setFontSize, setPlain };
    return () => {
      delete window.markdownHarness;
    };
  }, []);
  return (
    <main className="mx-auto w-full max-w-3xl p-5" data-testid="markdown-demo">
      {plain ? (
        <pre className="markdown-body whitespace-pre-wrap">{content}</pre>
      ) : (
        <MarkdownView content={content} loading={loading} fontSize={fontSize} />
      )}
    </main>
  );
}
