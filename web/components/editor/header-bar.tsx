"use client";

import { FolderOpen, Images, Loader2, Puzzle, RotateCcw, Upload } from "lucide-react";
import { useRef, useState } from "react";
import Locale from "@/locales";
import { isMobileScreen } from "@/lib/platform";
import { cn } from "@/lib/utils";
import { PLUGIN_NAMES, useEditorStore, type PluginName } from "@/stores/editor";
import { PictureInput } from "./picture-input";
import { useViewStore } from "./view-store";

const LABEL_KEY: Record<PluginName, keyof typeof Locale.Inpaint.Plugin> = {
  RemoveBG: "RemoveBG",
  AnimeSeg: "animeSeg",
  RealESRGAN: "RealESRGAN",
  GFPGAN: "GFPGAN",
  RestoreFormer: "RestoreFormer",
  InteractiveSeg: "InteractiveSeg",
};

const pill = "flex h-9 shrink-0 items-center gap-1 rounded-full px-3 text-sm hover:bg-hover disabled:cursor-not-allowed disabled:opacity-50";

function tip(text: string): string | undefined {
  return isMobileScreen() ? undefined : text;
}

export function HeaderBar({ onOpenFile }: { onOpenFile: (file: File) => void }) {
  const s = useEditorStore();
  const upload = useRef<HTMLInputElement>(null);
  const busy = s.isInpainting || s.isPluginRunning || s.isAdjustingMask;
  const T = Locale.Inpaint.Editor;
  const plugins = s.serverConfig.plugins.filter((p): p is { name: PluginName } => PLUGIN_NAMES.includes(p.name as PluginName));

  const runPlugin = (name: PluginName) => {
    if (name === "InteractiveSeg") s.updateInteractiveSegState({ isInteractiveSeg: true });
    else void s.runRenderablePlugin(false, name, { upscale: 1 });
  };

  return (
    <header
      className="fixed left-1/2 top-3 z-20 flex h-[50px] w-[550px] max-w-[calc(100vw-24px)] -translate-x-1/2 items-center gap-1 overflow-x-auto rounded-full border border-black/10 bg-app-white/90 px-2 text-app-black shadow-[var(--card-shadow)] backdrop-blur dark:border-white/20"
      data-testid="editor-header"
    >
      {s.serverConfig.enableFileManager && (
        <button type="button" className={pill} title={tip(T.FileManager)} aria-label={T.FileManager} onClick={() => useViewStore.getState().set({ fileManagerOpen: true })}>
          <FolderOpen size={18} />
        </button>
      )}
      <button type="button" className={pill} title={tip(T.Gallery)} aria-label={T.Gallery} onClick={() => useViewStore.getState().set({ galleryOpen: true })}>
        <Images size={18} />
      </button>
      <button type="button" className={pill} title={tip(T.Upload)} aria-label={T.Upload} disabled={s.isInpainting} onClick={() => upload.current?.click()}>
        <Upload size={18} />
      </button>
      <PictureInput ref={upload} onPick={onOpenFile} />
      {s.file && !s.settings.model.need_prompt && (
        <button
          type="button"
          className={pill}
          disabled={s.isInpainting}
          onClick={() => void s.runInpainting()}
          onPointerEnter={() => void s.showPrevMask()}
          onPointerLeave={() => s.hidePrevMask()}
        >
          <RotateCcw size={16} />
          {T.RerunPrevMask}
        </button>
      )}
      {s.settings.model.need_prompt && <PromptField busy={busy} />}
      {plugins.map(({ name }) => (
        <span key={name} className="group relative">
          <button type="button" className={pill} disabled={!s.file} onClick={() => runPlugin(name)} data-testid={`plugin-${name}`}>
            {s.runningPlugin === name ? <Loader2 size={16} className="animate-spin" /> : <Puzzle size={16} />}
            {Locale.Inpaint.Plugin[LABEL_KEY[name]]}
          </button>
          <span className="pointer-events-none invisible absolute left-1/2 top-11 z-30 w-56 -translate-x-1/2 rounded-lg border border-black/10 bg-app-white p-3 text-xs shadow-[var(--card-shadow)] group-hover:visible dark:border-white/20">
            {Locale.Inpaint.PluginDescription[LABEL_KEY[name]]}
            {!s.file && <span className="mt-1 block text-red-500">{T.OpenFirst}</span>}
          </span>
        </span>
      ))}
    </header>
  );
}

function PromptField({ busy }: { busy: boolean }) {
  const s = useEditorStore();
  const [focused, setFocused] = useState(false);
  return (
    <>
      <textarea
        className={cn(
          "w-[500px] shrink resize-none rounded-lg border border-black/10 bg-transparent px-2 py-1 text-sm outline-none dark:border-white/20",
          focused ? "h-[120px] self-start" : "h-8",
        )}
        placeholder={Locale.Inpaint.Editor.PromptPlaceholder}
        value={s.settings.prompt}
        onChange={(e) => s.updateSettings({ prompt: e.target.value })}
        onFocus={() => {
          setFocused(true);
          s.updateAppState({ disableShortCuts: true });
        }}
        onBlur={() => {
          setFocused(false);
          s.updateAppState({ disableShortCuts: false });
        }}
        onKeyUp={(e) => {
          if (e.key === "Enter" && (e.ctrlKey || e.metaKey) && s.settings.prompt.trim() && !busy) void s.runInpainting();
        }}
      />
      <button
        type="button"
        className={pill}
        disabled={busy}
        onClick={() => void s.runInpainting()}
        onPointerEnter={() => void s.showPrevMask()}
        onPointerLeave={() => s.hidePrevMask()}
      >
        {Locale.Inpaint.Editor.Paint}
      </button>
    </>
  );
}
