// The editor's keyboard bindings. They are off while an editor text field has the focus and
// never fire in form fields, except Tab (compare), which works everywhere.
import { useEffect } from "react";
import { useEditorStore } from "@/stores/editor";
import { useFileManagerStore } from "@/stores/editor/file-manager";
import { useGalleryStore } from "@/stores/editor/gallery";
import { resetView } from "./bottom-toolbar";
import { copyResult } from "./open-picture";
import { useViewStore } from "./view-store";

function inFormField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  return !!el && (el.tagName === "INPUT" || el.tagName === "TEXTAREA" || el.tagName === "SELECT" || el.isContentEditable);
}

export function useEditorKeys(): void {
  useEffect(() => {
    const view = useViewStore.getState;
    const onDown = (e: KeyboardEvent) => {
      const s = useEditorStore.getState();
      if (e.key === "Tab") {
        e.preventDefault();
        if (s.editorState.renders.length > 0) view().set({ comparing: true });
        return;
      }
      if (s.disableShortCuts || inFormField(e.target)) return;
      const mod = e.ctrlKey || e.metaKey;
      const key = e.key.toLowerCase();
      if (e.key === " ") {
        e.preventDefault();
        if (!view().spaceHeld) view().set({ spaceHeld: true });
      } else if (e.key === "Alt") {
        view().set({ altHeld: true });
      } else if (mod && key === "z") {
        e.preventDefault();
        if (e.shiftKey) s.redo();
        else s.undo();
      } else if (mod && key === "s") {
        e.preventDefault();
        void s.saveResult();
      } else if (mod && key === "c") {
        void copyResult();
      } else if (mod || e.altKey) {
        return;
      } else if (key === "f") {
        view().set({ galleryOpen: !view().galleryOpen, fileManagerOpen: s.serverConfig.enableFileManager ? !view().fileManagerOpen : false });
      } else if (key === "c") {
        view().set({ settingsOpen: !view().settingsOpen });
      } else if (e.key === "ArrowLeft" || e.key === "ArrowRight") {
        const delta = e.key === "ArrowLeft" ? -1 : 1;
        void useGalleryStore.getState().step(delta);
        if (s.serverConfig.enableFileManager) void useFileManagerStore.getState().step(delta);
      } else if (e.key === "Escape") {
        if (s.getIsProcessing()) return;
        // A stroke in progress ends here (its release then starts no run); otherwise the view resets.
        if (view().capturing) view().set({ capturing: false });
        else resetView();
      } else if (e.key === "[") {
        s.decreaseBaseBrushSize();
      } else if (e.key === "]") {
        s.increaseBaseBrushSize();
      } else if (e.key === "R" && e.shiftKey) {
        if (s.runMannually() && s.editorState.curLineGroup.length > 0 && !s.getIsProcessing()) void s.runInpainting();
      }
    };
    const onUp = (e: KeyboardEvent) => {
      if (e.key === "Tab") view().set({ comparing: false });
      if (e.key === " ") view().set({ spaceHeld: false });
      if (e.key === "Alt") view().set({ altHeld: false });
    };
    const onBlur = () => view().set({ spaceHeld: false, altHeld: false, comparing: false });
    window.addEventListener("keydown", onDown);
    window.addEventListener("keyup", onUp);
    window.addEventListener("blur", onBlur);
    return () => {
      window.removeEventListener("keydown", onDown);
      window.removeEventListener("keyup", onUp);
      window.removeEventListener("blur", onBlur);
    };
  }, []);
}
