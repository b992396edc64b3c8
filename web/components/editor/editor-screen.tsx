"use client";

import { useCallback, useEffect } from "react";
import Locale from "@/locales";
import { centredCropper, keepDesktopServerAlive, useEditorStore } from "@/stores/editor";
import { useGalleryStore } from "@/stores/editor/gallery";
import { BottomToolbar } from "./bottom-toolbar";
import { EditorCanvas } from "./editor-canvas";
import { EmptyState } from "./empty-state";
import { FileManagerDialog } from "./file-manager-dialog";
import { GalleryDialog } from "./gallery-dialog";
import { HeaderBar } from "./header-bar";
import { useEditorKeys } from "./keys";
import { EditorNotification } from "./notification";
import { usePasteAndDrop } from "./open-picture";
import { SettingsPanel } from "./settings-panel";
import { useEditorVisit } from "./view-store";

const KEEP_ALIVE_MS = 3000;

/** The retouching screen at "/paint". */
export function EditorScreen() {
  const file = useEditorStore((s) => s.file);
  const width = useEditorStore((s) => s.imageWidth);
  const height = useEditorStore((s) => s.imageHeight);
  const seg = useEditorStore((s) => s.interactiveSegState.isInteractiveSeg);
  const desktop = useEditorStore((s) => s.serverConfig.isDesktop);
  const open = useCallback((picked: File) => void useEditorStore.getState().setFile(picked), []);
  useEditorVisit();

  useEffect(() => {
    const s = useEditorStore.getState();
    const size = () => s.updateAppState({ windowSize: { width: window.innerWidth, height: window.innerHeight } });
    size();
    window.addEventListener("resize", size);
    void s.loadServerState();
    void useGalleryStore.getState().loadCategory(useGalleryStore.getState().category);
    return () => window.removeEventListener("resize", size);
  }, []);

  useEffect(() => {
    if (!desktop) return;
    const ping = () => keepDesktopServerAlive(window.location.origin);
    ping();
    const timer = setInterval(ping, KEEP_ALIVE_MS);
    return () => clearInterval(timer);
  }, [desktop]);

  useEffect(() => {
    if (width > 0 && height > 0) useEditorStore.getState().updateAppState({ cropperState: centredCropper(width, height) });
  }, [width, height]);

  useEditorKeys();
  usePasteAndDrop(open);

  return (
    <div className="fixed inset-0 select-none overflow-hidden bg-[var(--second)] text-app-black" data-testid="paint">
      {file ? <EditorCanvas /> : <EmptyState onOpenFile={open} />}
      <HeaderBar onOpenFile={open} />
      {seg && <SegmentationBar />}
      <SettingsPanel />
      {file && <BottomToolbar />}
      <GalleryDialog />
      <FileManagerDialog />
      <EditorNotification />
    </div>
  );
}

function SegmentationBar() {
  const s = useEditorStore();
  return (
    <div className="fixed left-1/2 top-[68px] z-20 flex -translate-x-1/2 gap-2 rounded-full border border-black/10 bg-app-white px-3 py-1 shadow-[var(--card-shadow)] dark:border-white/20">
      <button type="button" className="rounded-full px-3 py-1 text-sm hover:bg-hover" onClick={() => s.resetInteractiveSegState()}>
        {Locale.Inpaint.Editor.SegCancel}
      </button>
      <button type="button" className="rounded-full bg-primary px-3 py-1 text-sm text-white" onClick={() => s.handleInteractiveSegAccept()}>
        {Locale.Inpaint.Editor.SegAccept}
      </button>
    </div>
  );
}
