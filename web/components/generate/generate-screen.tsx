"use client";

import { Settings2, Wand2 } from "lucide-react";
import { useEffect, useMemo } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { LoadingView } from "@/components/ui/loading-view";
import { useWindowWidth } from "@/lib/hooks";
import { randomPrompt } from "@/lib/painting/tags";
import { uuidV4 } from "@/lib/painting/uuid";
import { defaultInput, isValidInput } from "@/stores/painting/input";
import { getPaintingPlugin, getPaintingStore, usePainting } from "@/stores/painting";
import type { PaintingContent } from "@/stores/painting/content";
import { paintingCommands, usePaintingShortcuts } from "./commands";
import { useDialogs } from "./dialog-state";
import { DownloadDialog } from "./download-dialog";
import { PaintingDrawer } from "./drawer";
import { InitImageSection } from "./init-image";
import { Notices } from "./notices";
import { OutputList } from "./output-list";
import { PictureDialog } from "./picture-dialog";
import { PromptPanels } from "./prompt/prompt-panels";
import { SettingsDialog } from "./settings-dialog";
import { ShortcutPalette } from "./shortcut-palette";
import { PaintingSidebar } from "./sidebar";
import { StyleChooser } from "./style-chooser";
import { usePaintingContent } from "./use-content";

/** Below this width the sidebar becomes a drawer. */
export const SIDEBAR_MIN_WINDOW = 768;

function SidebarContent({ content }: { content: PaintingContent }) {
  return (
    <div className="flex flex-col gap-3 p-3">
      <div className="text-sm font-semibold text-primary">{Locale.Painting.Tab}</div>
      <StyleChooser />
      <PromptPanels content={content} />
      <InitImageSection />
      <IconButton bordered icon={<Settings2 size={14} />} text={Locale.Painting.Settings} onClick={() => useDialogs.getState().set({ settings: true })} />
    </div>
  );
}

function useCanGenerate(): boolean {
  return usePainting((s) => {
    const input = s.inputs[s.currentInputID];
    return !!input && isValidInput(input);
  });
}

/** "/generate": the painting screen. */
export function GenerateScreen() {
  const content = usePaintingContent();
  const width = useWindowWidth();
  const canGenerate = useCanGenerate();
  const dialogs = useDialogs();
  const commands = useMemo(paintingCommands, []);
  usePaintingShortcuts(commands);

  // The first input: the saved model and sampler, and a random prompt (which the tags
  // tab replaces with random tags as soon as it shows).
  useEffect(() => {
    if (!content || content instanceof Error) return;
    const defaults = getPaintingPlugin().getStableDiffusionDefaultInput();
    getPaintingStore().getState().start(defaultInput(uuidV4(), randomPrompt(content.randomPrompts), defaults));
  }, [content]);

  if (content instanceof Error) return <div className="p-6 text-sm text-red-600">{Locale.Painting.Prompt.ContentFailed}</div>;
  if (!content || width === 0) return <LoadingView />;
  const wide = width >= SIDEBAR_MIN_WINDOW;
  const generate = () => void getPaintingStore().getState().generate();

  return (
    <div className="flex h-full min-h-0 w-full flex-1" data-testid="generate">
      {wide && (
        <PaintingSidebar>
          <div className="min-h-0 flex-1 overflow-y-auto">
            <SidebarContent content={content} />
          </div>
          <div className="border-t border-black/10 p-3 dark:border-white/15">
            <IconButton variant="primary" className="w-full" icon={<Wand2 size={14} />} text={Locale.Painting.Generate} disabled={!canGenerate} onClick={generate} />
          </div>
        </PaintingSidebar>
      )}
      <div className="min-w-0 flex-1">
        <OutputList narrow={!wide} />
      </div>
      {!wide && (
        <PaintingDrawer canGenerate={canGenerate} onGenerate={generate}>
          <SidebarContent content={content} />
        </PaintingDrawer>
      )}
      {dialogs.settings && <SettingsDialog onClose={() => dialogs.set({ settings: false })} />}
      {dialogs.picture && <PictureDialog imageId={dialogs.picture} />}
      {dialogs.download && <DownloadDialog key={dialogs.download} imageId={dialogs.download} />}
      <ShortcutPalette commands={commands} />
      <Notices />
    </div>
  );
}
