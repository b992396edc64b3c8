"use client";

import { useEffect, useRef, useState, type PointerEvent, type WheelEvent } from "react";
import { BRUSH_COLOR, MASK_COLOR, fitScale, useEditorStore } from "@/stores/editor";
import { MaskLayer, PictureLayer } from "./mask-layer";
import { RectOverlay } from "./rect-overlay";
import { MAX_ZOOM, ZOOM_STEP, useViewStore } from "./view-store";

/**
 * The picture area: the picture and mask layers under one view transform, stroke capture,
 * wheel zoom, pan mode, the brush cursor, segmentation clicks and compare.
 */
export function EditorCanvas() {
  const store = useEditorStore;
  const width = useEditorStore((s) => s.imageWidth);
  const height = useEditorStore((s) => s.imageHeight);
  const original = useEditorStore((s) => s.original);
  const renders = useEditorStore((s) => s.editorState.renders);
  const seg = useEditorStore((s) => s.interactiveSegState);
  const busy = useEditorStore((s) => s.isInpainting || s.isPluginRunning || s.isAdjustingMask);
  const brushSize = useEditorStore((s) => s.editorState.baseBrushSize * s.editorState.brushSizeScale);
  const windowSize = useEditorStore((s) => s.windowSize);
  const view = useViewStore();
  const maskArea = useRef<HTMLDivElement>(null);
  // Whether a stroke is being captured lives in the view store, so Escape can end it.
  const capturing = () => useViewStore.getState().capturing;
  const panFrom = useRef<{ x: number; y: number; vx: number; vy: number } | null>(null);
  const [pointer, setPointer] = useState<{ x: number; y: number } | null>(null);
  const [clip, setClip] = useState(0);
  const [showUnder, setShowUnder] = useState(false);

  const picture = renders.at(-1) ?? original;
  const panMode = view.spaceHeld || view.panning;

  // Fit and centre whenever the picture's size or the window changes.
  useEffect(() => {
    if (width === 0 || height === 0) return;
    const fit = fitScale(width, height, windowSize.width, windowSize.height);
    useViewStore.getState().reset(width, height, windowSize.width, windowSize.height, fit);
  }, [width, height, windowSize.width, windowSize.height]);

  // Compare: the opened picture goes under the layers, then the layers wipe away to the right.
  const comparing = view.comparing && renders.length > 0;
  useEffect(() => {
    if (comparing) {
      setShowUnder(true);
      const t = setTimeout(() => setClip(100), 10);
      return () => clearTimeout(t);
    }
    const t = setTimeout(() => setClip(0), 10);
    const hide = setTimeout(() => setShowUnder(false), 300);
    return () => {
      clearTimeout(t);
      clearTimeout(hide);
    };
  }, [comparing]);

  const toPicture = (e: { clientX: number; clientY: number }) => {
    const rect = maskArea.current!.getBoundingClientRect();
    const { scale } = useViewStore.getState();
    return { x: (e.clientX - rect.left) / scale, y: (e.clientY - rect.top) / scale };
  };

  const onPointerDown = (e: PointerEvent<HTMLDivElement>) => {
    if (e.button === 1 || (e.button === 0 && panMode)) {
      e.preventDefault();
      useViewStore.getState().set({ panning: true });
      panFrom.current = { x: e.clientX, y: e.clientY, vx: view.x, vy: view.y };
      e.currentTarget.setPointerCapture(e.pointerId);
      return;
    }
    if (e.button !== 0 || busy || seg.isInteractiveSeg || !picture) return;
    if (!(e.target instanceof HTMLCanvasElement)) return;
    useViewStore.getState().set({ capturing: true });
    e.currentTarget.setPointerCapture(e.pointerId);
    store.getState().handleCanvasMouseDown(toPicture(e));
  };

  const onPointerMove = (e: PointerEvent<HTMLDivElement>) => {
    setPointer({ x: e.clientX, y: e.clientY });
    if (view.brushPreview) useViewStore.getState().set({ brushPreview: false });
    if (panFrom.current) {
      const from = panFrom.current;
      useViewStore.getState().set({ x: from.vx + e.clientX - from.x, y: from.vy + e.clientY - from.y });
      return;
    }
    if (capturing() && store.getState().editorState.curLineGroup.length > 0) {
      store.getState().handleCanvasMouseMove(toPicture(e));
    }
  };

  const onPointerUp = (e: PointerEvent<HTMLDivElement>) => {
    if (panFrom.current) {
      panFrom.current = null;
      useViewStore.getState().set({ panning: false });
      return;
    }
    if (seg.isInteractiveSeg && e.target instanceof HTMLCanvasElement && (e.button === 0 || e.button === 2)) {
      void store.getState().addInteractiveSegClick(toPicture(e), e.button === 0);
      return;
    }
    if (!capturing()) return;
    useViewStore.getState().set({ capturing: false });
    const s = store.getState();
    if (!s.runMannually() && s.editorState.curLineGroup.length > 0 && !s.getIsProcessing()) void s.runInpainting();
  };

  const onWheel = (e: WheelEvent<HTMLDivElement>) => {
    if (view.altHeld || e.altKey) {
      const s = store.getState();
      if (e.deltaY > 0) s.decreaseBaseBrushSize();
      else s.increaseBaseBrushSize();
      return;
    }
    const v = useViewStore.getState();
    const next = Math.min(Math.max(v.scale + (e.deltaY < 0 ? ZOOM_STEP : -ZOOM_STEP), 0.3 * v.fit), MAX_ZOOM);
    // Zoom about the pointer.
    const px = (e.clientX - v.x) / v.scale;
    const py = (e.clientY - v.y) / v.scale;
    v.set({ scale: next, x: e.clientX - px * next, y: e.clientY - py * next });
  };

  if (!picture) return null;
  const overPicture = pointer && !busy && !panMode && !seg.isInteractiveSeg;
  const cursorSize = brushSize * view.scale;
  const layerStyle = { clipPath: `inset(0 ${clip}% 0 0)`, transition: "clip-path 300ms" };

  return (
    <div
      className="absolute inset-0 overflow-hidden"
      style={{ cursor: panMode ? "grab" : overPicture ? "none" : "default", touchAction: "none" }}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerLeave={() => setPointer(null)}
      onWheel={onWheel}
      onContextMenu={(e) => e.preventDefault()}
      data-testid="editor-canvas"
    >
      <div
        className="absolute left-0 top-0 origin-top-left"
        style={{
          width,
          height,
          transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})`,
          transition: view.animating ? "transform 200ms cubic-bezier(0.5, 1, 0.89, 1)" : undefined,
        }}
      >
        {showUnder && original && <PictureLayer picture={original} className="absolute inset-0" />}
        <div ref={maskArea} className="absolute inset-0" style={layerStyle}>
          <PictureLayer picture={picture} className="absolute inset-0" />
          <MaskLayer width={width} height={height} className="absolute inset-0" />
        </div>
        {showUnder && (
          <div
            className="absolute top-0 h-full bg-primary"
            style={{ width: 6 / view.scale, left: `${100 - clip}%`, transition: "left 300ms" }}
          />
        )}
        <RectOverlay />
        {seg.isInteractiveSeg &&
          seg.clicks.map(([x, y, label], i) => (
            <span
              key={i}
              className="absolute rounded-full"
              data-testid="seg-click"
              style={{
                left: x - 5 / view.scale,
                top: y - 5 / view.scale,
                width: 10 / view.scale,
                height: 10 / view.scale,
                background: label === 1 ? "#22c55e" : "#ef4444",
              }}
            />
          ))}
      </div>
      {overPicture && pointer.x > 0 && pointer.y > 0 && (
        <span
          className="pointer-events-none fixed rounded-full"
          data-testid="brush-cursor"
          style={{
            left: pointer.x - cursorSize / 2,
            top: pointer.y - cursorSize / 2,
            width: cursorSize,
            height: cursorSize,
            border: `1px solid ${BRUSH_COLOR}`,
            background: MASK_COLOR,
          }}
        />
      )}
      {seg.isInteractiveSeg && pointer && (
        <span
          className="pointer-events-none fixed h-5 w-5 animate-pulse rounded-full bg-green-500"
          style={{ left: pointer.x - 10, top: pointer.y - 10 }}
        />
      )}
      {view.brushPreview && !pointer && (
        <span
          className="pointer-events-none fixed rounded-full"
          style={{
            left: windowSize.width / 2 - cursorSize / 2,
            top: windowSize.height / 2 - cursorSize / 2,
            width: cursorSize,
            height: cursorSize,
            border: `1px solid ${BRUSH_COLOR}`,
            background: MASK_COLOR,
          }}
        />
      )}
    </div>
  );
}
