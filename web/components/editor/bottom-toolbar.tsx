"use client";

import { Eye, Maximize, Redo2, Save, Undo2, Wand2 } from "lucide-react";
import Locale from "@/locales";
import { isMobileScreen } from "@/lib/platform";
import { MAX_BRUSH_SIZE, MIN_BRUSH_SIZE, fitScale, useEditorStore } from "@/stores/editor";
import { isViewAtFit, useViewStore } from "./view-store";

const button = "flex h-9 w-9 items-center justify-center rounded-full hover:bg-hover disabled:cursor-not-allowed disabled:opacity-40";

export function resetView() {
  const s = useEditorStore.getState();
  const { width, height } = s.windowSize;
  useViewStore.getState().reset(s.imageWidth, s.imageHeight, width, height, fitScale(s.imageWidth, s.imageHeight, width, height));
}

export function BottomToolbar() {
  const s = useEditorStore();
  const view = useViewStore();
  const T = Locale.Inpaint.Editor;
  const busy = s.isInpainting || s.isPluginRunning || s.isAdjustingMask;
  const hasResult = s.editorState.renders.length > 0;
  const tip = (text: string) => (isMobileScreen() ? undefined : text);
  const preview = useViewStore.getState;

  return (
    <div
      className="fixed bottom-20 left-1/2 z-20 flex -translate-x-1/2 items-center gap-2 rounded-full border border-black/10 bg-app-white/90 px-4 py-1.5 text-app-black shadow-[var(--card-shadow)] backdrop-blur dark:border-white/20"
      data-testid="editor-toolbar"
    >
      <input
        type="range"
        min={MIN_BRUSH_SIZE}
        max={MAX_BRUSH_SIZE}
        step={1}
        aria-label={T.BrushSize}
        value={s.editorState.baseBrushSize}
        className="w-36 accent-[var(--primary)]"
        onChange={(e) => {
          s.setBaseBrushSize(Number(e.target.value));
          preview().set({ brushPreview: true });
          setTimeout(() => preview().set({ brushPreview: false }), 10_000);
        }}
      />
      <button type="button" className={button} title={tip(T.ResetView)} aria-label={T.ResetView} disabled={isViewAtFit(view, s.imageWidth, s.imageHeight)} onClick={resetView}>
        <Maximize size={18} />
      </button>
      <button type="button" className={button} title={tip(T.Undo)} aria-label={T.Undo} disabled={s.undoDisabled()} onClick={() => s.undo()}>
        <Undo2 size={18} />
      </button>
      <button type="button" className={button} title={tip(T.Redo)} aria-label={T.Redo} disabled={s.redoDisabled()} onClick={() => s.redo()}>
        <Redo2 size={18} />
      </button>
      <button
        type="button"
        className={button}
        title={tip(T.ShowOriginal)}
        aria-label={T.ShowOriginal}
        disabled={!hasResult}
        onPointerDown={() => preview().set({ comparing: true })}
        onPointerUp={() => preview().set({ comparing: false })}
        onPointerLeave={() => preview().set({ comparing: false })}
      >
        <Eye size={18} />
      </button>
      <button type="button" className={button} title={tip(T.Save)} aria-label={T.Save} disabled={!hasResult} onClick={() => void s.saveResult()}>
        <Save size={18} />
      </button>
      {s.settings.enableManualInpainting && s.settings.model.model_type === "inpaint" && (
        <button
          type="button"
          className={button}
          title={tip(T.RunInpainting)}
          aria-label={T.RunInpainting}
          disabled={busy || (s.editorState.curLineGroup.length === 0 && s.editorState.extraMasks.length === 0)}
          onClick={() => void s.runInpainting()}
        >
          <Wand2 size={18} />
        </button>
      )}
    </div>
  );
}
