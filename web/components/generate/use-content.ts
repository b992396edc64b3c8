"use client";

import { useEffect, useState } from "react";
import { paintingContent, type PaintingContent } from "@/stores/painting/content";

/** The tag dictionary and random prompts; undefined while loading, an Error when they failed. */
export function usePaintingContent(): PaintingContent | Error | undefined {
  const [content, setContent] = useState<PaintingContent | Error | undefined>(paintingContent.current);
  useEffect(() => {
    if (content && !(content instanceof Error)) return;
    let live = true;
    paintingContent.load().then(
      (loaded) => live && setContent(loaded),
      (error: unknown) => live && setContent(error instanceof Error ? error : new Error(String(error))),
    );
    return () => {
      live = false;
    };
  }, [content]);
  return content;
}
