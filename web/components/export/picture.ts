// Turning the picture card into a PNG and handing it to the user: the clipboard, the desktop
// host's save dialog, or a browser download.
import Locale from "@/locales";
import { showToast } from "@/components/ui/toast";
import { clickDownloadLink } from "@/components/ui/download";
import { getHostBridge } from "@/lib/host-bridge";
import { renderCardPng } from "./card-png";

export const PNG_FILTERS = [
  { name: "PNG Files", extensions: ["png"] },
  { name: "All Files", extensions: ["*"] },
];

/** Copies the card as "image/png"; the toasts say how it went. */
export async function copyPicture(card: HTMLElement): Promise<void> {
  showToast(Locale.Export.Image.Toast);
  try {
    const blob = await renderCardPng(card);
    await navigator.clipboard.write([new ClipboardItem({ "image/png": blob })]);
    showToast(Locale.Copy.Success);
  } catch (error) {
    console.error("[Export] copying the picture failed", error);
    showToast(Locale.Copy.Failed);
  }
}

/**
 * Saves the card as topic + ".png": through the host's save dialog in the desktop window (a
 * cancelled dialog counts as a failure), else as a browser download.
 */
export async function downloadPicture(card: HTMLElement, topic: string): Promise<void> {
  showToast(Locale.Export.Image.Toast);
  const fileName = `${topic}.png`;
  try {
    const bridge = getHostBridge();
    if (!bridge) {
      // A long conversation's data URL passes Chromium's URL limit; an object URL has none.
      const blob = await renderCardPng(card);
      const url = URL.createObjectURL(blob);
      clickDownloadLink(url, fileName);
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
      return;
    }
    const bytes = new Uint8Array(await (await renderCardPng(card)).arrayBuffer());
    const path = await bridge.dialog.save({ defaultPath: fileName, filters: PNG_FILTERS });
    if (!path) {
      showToast(Locale.Download.Failed);
      return;
    }
    await bridge.fs.writeBinaryFile(path, bytes);
    showToast(Locale.Download.Success);
  } catch (error) {
    console.error("[Export] saving the picture failed", error);
    showToast(Locale.Download.Failed);
  }
}
