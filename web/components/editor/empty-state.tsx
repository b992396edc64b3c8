"use client";

import { useRef } from "react";
import Locale from "@/locales";
import { useEditorStore } from "@/stores/editor";
import { PictureInput } from "./picture-input";

export const MAX_OPEN_BYTES = 20 * 1024 * 1024;

/** The box shown until a picture is open; clicking it opens a file picker. */
export function EmptyState({ onOpenFile }: { onOpenFile: (file: File) => void }) {
  const input = useRef<HTMLInputElement>(null);
  const wide = useEditorStore((s) => s.windowSize.width >= 1224);
  return (
    <div className="absolute inset-0 flex items-center justify-center">
      <button
        type="button"
        className="flex h-[300px] w-[600px] max-w-[90vw] cursor-pointer items-center justify-center rounded-2xl border-2 border-dashed border-black/20 text-lg opacity-80 hover:border-primary hover:text-primary dark:border-white/30"
        onClick={() => input.current?.click()}
        data-testid="editor-empty"
      >
        {wide ? Locale.Inpaint.Editor.EmptyWide : Locale.Inpaint.Editor.EmptyNarrow}
      </button>
      <PictureInput
        ref={input}
        onPick={(file) => {
          if (!file.type.startsWith("image/")) return;
          if (file.size > MAX_OPEN_BYTES) {
            window.alert(`error: ${Locale.Inpaint.Editor.FileTooLarge}`);
            return;
          }
          onOpenFile(file);
        }}
      />
    </div>
  );
}
