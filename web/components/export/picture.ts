// Turning the picture card into a PNG and handing it to the user: the clipboard, the desktop
// host's save dialog, or a browser download.
import { toBlob, toPng } from "html-to-image";
import Locale from "@/locales";
import { showToast } from "@/components/ui/toast";
import { clickDownloadLink } from "@/components/ui/download";
import { getHostBridge } from "@/lib/host-bridge";

/** Stands in for a picture that cannot be fetched (an emoji set offline), so the rest still renders. */
const EMPTY_PICTURE = "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7";

/**
 * Pictures that cannot be drawn into the PNG are left out: a reply may carry any address
 * (script addresses, SVG data), and one such picture would fail the whole card.
 */
export function drawable(node: Node): boolean {
  if (!(node instanceof HTMLImageElement)) return true;
  const src = node.getAttribute("src") ?? "";
  if (/^data:image\/(png|jpe?g|gif|webp);/i.test(src)) return true;
  try {
    const url = new URL(src, window.location.href);
    return (url.protocol === "http:" || url.protocol === "https:" || url.protocol === "blob:") && node.complete && node.naturalWidth > 0;
  } catch {
    return false;
  }
}

const OPTIONS = { imagePlaceholder: EMPTY_PICTURE, backgroundColor: "#ffffff", cacheBust: false, filter: drawable };

export const PNG_FILTERS = [
  { name: "PNG Files", extensions: ["png"] },
  { name: "All Files", extensions: ["*"] },
];

export function renderPngDataUrl(card: HTMLElement): Promise<string> {
  return toPng(card, OPTIONS);
}

export function dataUrlBytes(dataUrl: string): Uint8Array {
  const base64 = dataUrl.slice(dataUrl.indexOf(",") + 1);
  const binary = atob(base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Copies the card as "image/png"; the toasts say how it went. */
export async function copyPicture(card: HTMLElement): Promise<void> {
  showToast(Locale.Export.Image.Toast);
  try {
    const blob = await toBlob(card, OPTIONS);
    if (!blob) throw new Error("the card gave no picture");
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
      const blob = await toBlob(card, OPTIONS);
      if (!blob) throw new Error("the card gave no picture");
      const url = URL.createObjectURL(blob);
      clickDownloadLink(url, fileName);
      setTimeout(() => URL.revokeObjectURL(url), 10_000);
      return;
    }
    const dataUrl = await renderPngDataUrl(card);
    const path = await bridge.dialog.save({ defaultPath: fileName, filters: PNG_FILTERS });
    if (!path) {
      showToast(Locale.Download.Failed);
      return;
    }
    await bridge.fs.writeBinaryFile(path, dataUrlBytes(dataUrl));
    showToast(Locale.Download.Success);
  } catch (error) {
    console.error("[Export] saving the picture failed", error);
    showToast(Locale.Download.Failed);
  }
}
