"use client";

import { useEffect, useRef, useState, type ComponentProps } from "react";
import type { Element } from "hast";
import { copyToClipboard } from "@/components/ui/clipboard";
import { showImageModal } from "@/components/ui/dialogs";
import { renderMermaid, svgPictureAddress } from "./mermaid-render";
import { hastText } from "./syntax-plugins";

/** How long a diagram's text must stay unchanged before it is drawn. */
export const MERMAID_QUIET_MS = 600;

/** The diagram source of a block marked "mermaid", from the parser's tree. */
function mermaidSourceOf(pre: Element | undefined): string | undefined {
  const code = pre?.children.find((child) => child.type === "element" && child.tagName === "code");
  if (!code || code.type !== "element") return undefined;
  const classes = code.properties?.className;
  return Array.isArray(classes) && classes.includes("language-mermaid") ? hastText(code) : undefined;
}

/**
 * A diagram drawn from its text once the text has been quiet for a while, so a
 * streaming reply does not redraw it for every piece. The last good drawing
 * stays until a new one is ready; a text that cannot be drawn removes it.
 */
function MermaidDiagram({ source }: { source: string }) {
  const [svg, setSvg] = useState<string>();
  useEffect(() => {
    let current = true;
    const timer = setTimeout(async () => {
      const result = await renderMermaid(source);
      if (!current) return;
      if (result.ok) {
        setSvg(result.svg);
      } else {
        setSvg(undefined);
        console.error(`[Mermaid] ${result.error}`);
      }
    }, MERMAID_QUIET_MS);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [source]);
  if (!svg) return null;
  return (
    <div
      className="mermaid-diagram"
      data-testid="mermaid-diagram"
      role="button"
      tabIndex={0}
      onClick={() => showImageModal(svgPictureAddress(svg))}
      onKeyDown={(event) => {
        if (event.key === "Enter" || event.key === " ") {
          event.preventDefault();
          showImageModal(svgPictureAddress(svg));
        }
      }}
      // Mermaid's output in strict mode, cleaned once more by DOMPurify.
      dangerouslySetInnerHTML={{ __html: svg }}
    />
  );
}

type CodeBlockProps = ComponentProps<"pre"> & { node?: Element };

/** A fenced code block with its copy button, and its diagram above it when it is one. */
export function CodeBlock({ node, children, ...rest }: CodeBlockProps) {
  const preRef = useRef<HTMLPreElement>(null);
  const mermaidSource = mermaidSourceOf(node);
  const copy = () => {
    const code = preRef.current?.querySelector("code") ?? preRef.current;
    if (!code) return;
    // innerText is what the reader sees; jsdom and detached nodes only have textContent.
    void copyToClipboard(code.innerText ?? code.textContent ?? "");
  };
  return (
    <>
      {mermaidSource !== undefined && <MermaidDiagram source={mermaidSource} />}
      <div className="code-block">
        <pre ref={preRef} {...rest}>
          {children}
        </pre>
        <button type="button" className="copy-code-button" onClick={copy}>
          copy
        </button>
      </div>
    </>
  );
}
