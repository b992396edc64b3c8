import Locale from "@/locales";
import { showToast } from "./toast";
import { getHostBridge, type SaveDialogFilter } from "@/lib/host-bridge";

/**
 * Chromium refuses to follow URLs longer than this, so a larger data URL would
 * silently download nothing.
 */
export const MAX_DATA_URL_LENGTH = 2 * 1024 * 1024;

/** The save dialog's filters for a file name: its own extension first, then everything. */
export function saveDialogFilters(fileName: string): SaveDialogFilter[] {
  const extension = fileName.split(".").pop() ?? "";
  return [
    { name: `${extension} files`, extensions: [extension] },
    { name: "All Files", extensions: ["*"] },
  ];
}

/** Follows a download link to `href` under `fileName`. */
export function clickDownloadLink(href: string, fileName: string): void {
  const link = document.createElement("a");
  link.href = href;
  link.download = fileName;
  link.style.display = "none";
  document.body.appendChild(link);
  link.click();
  link.remove();
}

/**
 * Saves a text as a file: inside the desktop window through the host's save
 * dialog (reporting the outcome), elsewhere as a browser download.
 */
export async function downloadAs(text: string, fileName: string): Promise<void> {
  const bridge = getHostBridge();
  if (bridge) {
    let path: string | null = null;
    try {
      path = await bridge.dialog.save({ defaultPath: fileName, filters: saveDialogFilters(fileName) });
    } catch (error) {
      console.error("[Download] save dialog failed", error);
    }
    if (!path) {
      showToast(Locale.Download.Failed);
      return;
    }
    try {
      await bridge.fs.writeTextFile(path, text);
      showToast(Locale.Download.Success);
    } catch (error) {
      console.error("[Download] writing the file failed", error);
      showToast(Locale.Download.Failed);
    }
    return;
  }

  const dataUrl = "data:text/plain;charset=utf-8," + encodeURIComponent(text);
  if (dataUrl.length <= MAX_DATA_URL_LENGTH) {
    clickDownloadLink(dataUrl, fileName);
    return;
  }
  const objectUrl = URL.createObjectURL(new Blob([text], { type: "text/plain;charset=utf-8" }));
  clickDownloadLink(objectUrl, fileName);
  // The browser has taken the file by the time the click handler returns; free it a bit later.
  setTimeout(() => URL.revokeObjectURL(objectUrl), 10_000);
}
