"use client";

import { useRef, type PointerEvent } from "react";
import { clampCropper, clampExtender, isDiffusion, useEditorStore, type Rect } from "@/stores/editor";
import { useViewStore } from "./view-store";

type Edge = "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw" | "move";

const HANDLES: { edge: Edge; style: React.CSSProperties; cursor: string }[] = [
  { edge: "n", style: { left: "50%", top: 0 }, cursor: "ns-resize" },
  { edge: "s", style: { left: "50%", top: "100%" }, cursor: "ns-resize" },
  { edge: "w", style: { left: 0, top: "50%" }, cursor: "ew-resize" },
  { edge: "e", style: { left: "100%", top: "50%" }, cursor: "ew-resize" },
  { edge: "nw", style: { left: 0, top: 0 }, cursor: "nwse-resize" },
  { edge: "se", style: { left: "100%", top: "100%" }, cursor: "nwse-resize" },
  { edge: "ne", style: { left: "100%", top: 0 }, cursor: "nesw-resize" },
  { edge: "sw", style: { left: 0, top: "100%" }, cursor: "nesw-resize" },
];

function dragged(rect: Rect, edge: Edge, dx: number, dy: number): Rect {
  if (edge === "move") return { ...rect, x: rect.x + dx, y: rect.y + dy };
  const next = { ...rect };
  if (edge.includes("w")) {
    next.x += dx;
    next.width -= dx;
  }
  if (edge.includes("e")) next.width += dx;
  if (edge.includes("n")) {
    next.y += dy;
    next.height -= dy;
  }
  if (edge.includes("s")) next.height += dy;
  return next;
}

/** The crop or extend rectangle over the picture, with the outside dimmed and eight handles. */
export function RectOverlay() {
  const settings = useEditorStore((s) => s.settings);
  const cropper = useEditorStore((s) => s.cropperState);
  const extender = useEditorStore((s) => s.extenderState);
  const width = useEditorStore((s) => s.imageWidth);
  const height = useEditorStore((s) => s.imageHeight);
  const scale = useViewStore((s) => s.scale);
  const drag = useRef<{ edge: Edge; x: number; y: number; rect: Rect } | null>(null);

  const diffusion = isDiffusion(settings.model);
  const mode = diffusion && settings.showExtender ? "extender" : diffusion && settings.showCropper ? "cropper" : null;
  if (!mode) return null;
  const rect = mode === "cropper" ? cropper : extender;
  const direction = settings.extenderDirection;
  const handles = HANDLES.filter(({ edge }) => {
    if (mode === "cropper" || direction === "xy") return true;
    return direction === "x" ? edge === "e" || edge === "w" : edge === "n" || edge === "s";
  });

  const start = (edge: Edge) => (e: PointerEvent) => {
    e.stopPropagation();
    if (useEditorStore.getState().isInpainting) return;
    (e.target as Element).setPointerCapture(e.pointerId);
    drag.current = { edge, x: e.clientX, y: e.clientY, rect };
    useEditorStore.getState().setIsCropperExtenderResizing(true);
  };
  const move = (e: PointerEvent) => {
    const d = drag.current;
    if (!d || useEditorStore.getState().isInpainting) return;
    e.stopPropagation();
    const dx = Math.round(e.clientX - d.x) / scale;
    const dy = Math.round(e.clientY - d.y) / scale;
    const next = dragged(d.rect, d.edge, Math.round(dx), Math.round(dy));
    const s = useEditorStore.getState();
    const fixed =
      mode === "cropper"
        ? clampCropper(next, d.rect, width, height)
        : clampExtender(next, d.rect, width, height, direction);
    s.updateAppState(mode === "cropper" ? { cropperState: fixed } : { extenderState: fixed });
  };
  const end = (e: PointerEvent) => {
    if (!drag.current) return;
    e.stopPropagation();
    drag.current = null;
    useEditorStore.getState().setIsCropperExtenderResizing(false);
  };

  const outline = `${(2 / scale) * 1.3}px dashed white`;
  const grip = 12 / scale;
  return (
    // Strokes go through the rectangle to the mask layer; only the pill and the handles take the pointer.
    <div
      className="pointer-events-none absolute"
      style={{ left: rect.x, top: rect.y, width: rect.width, height: rect.height, outline, boxShadow: "0 0 0 99999px rgba(0,0,0,0.5)" }}
      onPointerMove={move}
      onPointerUp={end}
      data-testid={mode}
    >
      <span
        className="pointer-events-auto absolute left-0 top-0 select-none rounded-full bg-black/70 px-2 text-white"
        style={{ fontSize: 12 / scale, transform: `translateY(-120%)`, cursor: mode === "cropper" ? "move" : "default" }}
        onPointerDown={mode === "cropper" ? start("move") : undefined}
        data-testid={`${mode}-size`}
      >
        {rect.width} x {rect.height}
      </span>
      {handles.map(({ edge, style, cursor }) => (
        <span
          key={edge}
          className="pointer-events-auto absolute rounded-full border border-black/40 bg-white"
          style={{ ...style, width: grip, height: grip, marginLeft: -grip / 2, marginTop: -grip / 2, cursor }}
          onPointerDown={start(edge)}
          data-testid={`${mode}-${edge}`}
        />
      ))}
    </div>
  );
}
