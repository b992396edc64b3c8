"use client";

import DOMPurify from "dompurify";
import { useMemo } from "react";

// Shared answers arrive as HTML from anyone who can reach the publish path. Only passive
// formatting survives: no scripts, handlers, frames, forms, styles or script addresses.
const FORBID_TAGS = ["style", "form", "input", "button", "textarea", "select", "base", "meta", "link", "iframe", "object", "embed", "svg", "math"];
const FORBID_ATTR = ["style", "srcset", "action", "formaction"];

let hooked = false;
function purifier(): typeof DOMPurify {
  if (!hooked) {
    hooked = true;
    // Links leave the page in a new window and cannot reach back to it.
    DOMPurify.addHook("afterSanitizeAttributes", (node) => {
      if (node.tagName === "A") {
        node.setAttribute("target", "_blank");
        node.setAttribute("rel", "noopener noreferrer nofollow");
      }
    });
  }
  return DOMPurify;
}

export function sanitizeSharedHtml(html: string): string {
  return purifier().sanitize(html, { FORBID_TAGS, FORBID_ATTR, ALLOW_DATA_ATTR: false });
}

/** A shared answer as rich HTML, sanitised before it reaches the page. */
export function SafeHtml({ html, className }: { html: string; className?: string }) {
  const clean = useMemo(() => sanitizeSharedHtml(html), [html]);
  return <div className={className} data-testid="share-answer" dangerouslySetInnerHTML={{ __html: clean }} />;
}
