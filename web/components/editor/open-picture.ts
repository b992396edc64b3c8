// Opening a picture by paste and drop, and copying the result to the clipboard.
import { useEffect } from "react";
import Locale from "@/locales";
import { useEditorStore } from "@/stores/editor";

export const DROP_TYPES = ["image/jpeg", "image/png", "image/webp", "image/bmp", "image/tiff"];

export function usePasteAndDrop(open: (file: File) => void): void {
  useEffect(() => {
    const onPaste = (e: ClipboardEvent) => {
      const item = Array.from(e.clipboardData?.items ?? []).find((i) => i.type.includes("image"));
      const file = item?.getAsFile();
      if (file) {
        e.preventDefault();
        open(file);
      }
    };
    const onDragOver = (e: DragEvent) => e.preventDefault();
    const onDrop = (e: DragEvent) => {
      e.preventDefault();
      const files = Array.from(e.dataTransfer?.files ?? []);
      if (files.length === 1 && DROP_TYPES.includes(files[0].type)) open(files[0]);
    };
    window.addEventListener("paste", onPaste);
    window.addEventListener("dragover", onDragOver);
    window.addEventListener("drop", onDrop);
    return () => {
      window.removeEventListener("paste", onPaste);
      window.removeEventListener("dragover", onDragOver);
      window.removeEventListener("drop", onDrop);
    };
  }, [open]);
}

/** Copies the last result as PNG when the clipboard may be written; a failure stays silent. */
export async function copyResult(): Promise<void> {
  const s = useEditorStore.getState();
  const last = s.editorState.renders.at(-1);
  if (!last) return;
  try {
    const permission = await navigator.permissions.query({ name: "clipboard-write" as PermissionName });
    if (permission.state !== "granted") return;
    let png = last.blob;
    if (png.type !== "image/png") {
      const canvas = document.createElement("canvas");
      canvas.width = last.width;
      canvas.height = last.height;
      canvas.getContext("2d")!.drawImage(last.image, 0, 0);
      png = await new Promise<Blob>((resolve, reject) => canvas.toBlob((b) => (b ? resolve(b) : reject(new Error("png"))), "image/png"));
    }
    await navigator.clipboard.write([new ClipboardItem({ "image/png": png })]);
    s.notify(Locale.Inpaint.Editor.Copied);
  } catch {
    // Copying is best effort.
  }
}
