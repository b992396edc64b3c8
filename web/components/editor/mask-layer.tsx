"use client";

import { useEffect, useRef } from "react";
import { drawLines } from "@/lib/canvas-media";
import { BRUSH_COLOR, useEditorStore, type LineGroup, type Render } from "@/stores/editor";

/** Strokes are drawn opaque and the layer made translucent, so overlapping segments do not darken. */
const STROKE_OPACITY = 0xbb / 255;

/**
 * The mask layer: temporary masks, extra masks and the segmentation mask stretched over the
 * picture, then the strokes. A stroke that only grew is drawn by its new segment alone, so
 * drawing stays cheap on large pictures.
 */
export function MaskLayer({ width, height, className }: { width: number; height: number; className?: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  const strokes = useRef<HTMLCanvasElement>(null);
  const drawn = useRef<{ lines: LineGroup; points: number } | null>(null);
  const temporary = useEditorStore((s) => s.editorState.temporaryMasks);
  const extra = useEditorStore((s) => s.editorState.extraMasks);
  const seg = useEditorStore((s) => (s.interactiveSegState.isInteractiveSeg ? s.interactiveSegState.tmpInteractiveSegMask : null));
  const lines = useEditorStore((s) => s.editorState.curLineGroup);

  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx) return;
    ctx.clearRect(0, 0, width, height);
    for (const mask of [...temporary, ...extra, ...(seg ? [seg] : [])]) ctx.drawImage(mask.image, 0, 0, width, height);
  }, [temporary, extra, seg, width, height]);

  useEffect(() => {
    const ctx = strokes.current?.getContext("2d");
    if (!ctx) return;
    const last = lines[lines.length - 1];
    const before = drawn.current;
    const grew =
      before &&
      before.lines.length === lines.length &&
      lines.slice(0, -1).every((l, i) => l === before.lines[i]) &&
      last &&
      last.pts.length > before.points;
    if (grew) {
      const from = Math.max(before.points - 1, 0);
      drawLines(ctx, [{ size: last.size, pts: last.pts.slice(from) }], BRUSH_COLOR);
    } else {
      ctx.clearRect(0, 0, width, height);
      drawLines(ctx, lines, BRUSH_COLOR);
    }
    drawn.current = { lines, points: last?.pts.length ?? 0 };
  }, [lines, width, height]);

  return (
    <>
      <canvas ref={canvas} width={width} height={height} className={className} data-testid="mask-pictures" />
      <canvas
        ref={strokes}
        width={width}
        height={height}
        className={className}
        style={{ opacity: STROKE_OPACITY }}
        data-testid="mask-layer"
      />
    </>
  );
}

export function PictureLayer({ picture, className }: { picture: Render | null; className?: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    const ctx = canvas.current?.getContext("2d");
    if (!ctx || !picture) return;
    ctx.clearRect(0, 0, picture.width, picture.height);
    ctx.drawImage(picture.image, 0, 0);
  }, [picture]);
  if (!picture) return null;
  return <canvas ref={canvas} width={picture.width} height={picture.height} className={className} data-testid="picture-layer" />;
}
