import type { ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";

export interface Mounted {
  container: HTMLDivElement;
  render(node: ReactNode): void;
  /** Unmounts and removes the container; calling it again does nothing. */
  unmount(): void;
}

/**
 * Mounts a node into a fresh container at the end of the page, outside the
 * page's React tree, for primitives that are called as plain functions.
 */
export function mountDetached(node: ReactNode, className?: string): Mounted {
  const container = document.createElement("div");
  if (className) container.className = className;
  document.body.appendChild(container);
  const root: Root = createRoot(container);
  let mounted = true;
  root.render(node);
  return {
    container,
    render(next) {
      if (mounted) root.render(next);
    },
    unmount() {
      if (!mounted) return;
      mounted = false;
      root.unmount();
      container.remove();
    },
  };
}
