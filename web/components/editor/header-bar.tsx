"use client";

import * as Tooltip from "@radix-ui/react-tooltip";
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

const pill =
  "flex h-9 shrink-0 items-center gap-1 whitespace-nowrap rounded-full px-3 text-sm hover:bg-hover disabled:cursor-not-allowed disabled:opacity-50";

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
      className="fixed left-1/2 top-3 z-20 flex h-[50px] w-max min-w-[550px] max-w-[calc(100vw-24px)] -translate-x-1/2 items-center gap-1 overflow-x-auto rounded-full border border-black/10 bg-app-white/90 px-2 text-app-black shadow-[var(--card-shadow)] backdrop-blur dark:border-white/20"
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
      {plugins.length > 0 && (
        <Tooltip.Provider delayDuration={100}>
          {plugins.map(({ name }) => (
            <PluginButton key={name} name={name} ready={!!s.file} running={s.runningPlugin === name} onRun={() => runPlugin(name)} />
          ))}
        </Tooltip.Provider>
      )}
    </header>
  );
}

/**
 * A plugin's button with its description on hover. The card lives in a portal, so the header's
 * scrolling cannot clip it; it also shows over the disabled button (no picture yet), which is
 * why the wrapper, not the button, takes the pointer.
 */
function PluginButton({ name, ready, running, onRun }: { name: PluginName; ready: boolean; running: boolean; onRun: () => void }) {
  return (
    <Tooltip.Root>
      <Tooltip.Trigger asChild>
        <span className="flex shrink-0">
          <button type="button" className={cn(pill, "disabled:pointer-events-none")} disabled={!ready} onClick={onRun} data-testid={`plugin-${name}`}>
            {running ? <Loader2 size={16} className="animate-spin" /> : <Puzzle size={16} />}
            {Locale.Inpaint.Plugin[LABEL_KEY[name]]}
          </button>
        </span>
      </Tooltip.Trigger>
      <Tooltip.Portal>
        <Tooltip.Content
          side="bottom"
          sideOffset={8}
          className="z-[1000] w-56 rounded-lg border border-black/10 bg-app-white p-3 text-xs text-app-black shadow-[var(--card-shadow)] dark:border-white/20"
          data-testid="plugin-description"
        >
          {Locale.Inpaint.PluginDescription[LABEL_KEY[name]]}
          {!ready && <span className="mt-1 block text-red-500">{Locale.Inpaint.Editor.OpenFirst}</span>}
        </Tooltip.Content>
      </Tooltip.Portal>
    </Tooltip.Root>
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
