/**
 * Draws Mermaid diagrams. Mermaid is large, so it is loaded the first time a
 * reply contains a diagram, not with the rest of the Markdown code.
 */
import type { Mermaid } from "mermaid";

export type DiagramResult = { ok: true; svg: string } | { ok: false; error: string };

let loaded: Promise<Mermaid> | undefined;

function loadMermaid(): Promise<Mermaid> {
  loaded ??= import("mermaid").then(({ default: mermaid }) => {
    // "strict" encodes labels and ignores click bindings and scripts in the
    // diagram text; the secure keys keep a diagram's own init directive from
    // lowering it. Failures come back to us instead of being drawn as an error diagram.
    mermaid.initialize({ startOnLoad: false, securityLevel: "strict", suppressErrorRendering: true });
    return mermaid;
  });
  // A failed load (say, a missing chunk) is tried again with the next diagram.
  loaded.catch(() => (loaded = undefined));
  return loaded;
}

let nextId = 0;

/** Renders a diagram's text to SVG markup, or says why it cannot. */
export async function renderMermaid(source: string): Promise<DiagramResult> {
  const id = `quorvel-mermaid-${++nextId}`;
  try {
    const mermaid = await loadMermaid();
    const { svg } = await mermaid.render(id, source);
    const { default: DOMPurify } = await import("dompurify");
    return { ok: true, svg: sanitizeSvg(DOMPurify, svg) };
  } catch (error) {
    return { ok: false, error: error instanceof Error ? error.message : String(error) };
  } finally {
    // Mermaid measures text in scratch elements on the page; a failed render can leave them behind.
    for (const leftover of [id, `d${id}`, `i${id}`]) document.getElementById(leftover)?.remove();
  }
}

/**
 * Mermaid already cleans the labels it draws; this second pass is a guard in
 * case a diagram type slips something past it, since the markup goes straight
 * into the page.
 */
function sanitizeSvg(DOMPurify: typeof import("dompurify").default, svg: string): string {
  return DOMPurify.sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true, html: true },
    ADD_TAGS: ["foreignObject"],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
  });
}

/** The diagram as a picture address, for showing it on its own. */
export function svgPictureAddress(svg: string): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`;
}
