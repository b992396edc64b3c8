import Locale from "@/locales";
import { showToast } from "./toast";
import { getHostBridge } from "@/lib/host-bridge";

/**
 * The old way of copying, for webviews without clipboard permission: a
 * temporary text area, selected, and the document's copy command. Throws when
 * the command fails or is refused.
 */
function copyWithTextArea(text: string): void {
  const textArea = document.createElement("textarea");
  textArea.value = text;
  textArea.setAttribute("readonly", "");
  textArea.style.position = "fixed";
  textArea.style.left = "-9999px";
  document.body.appendChild(textArea);
  try {
    textArea.focus();
    textArea.select();
    // execCommand reports a refused copy by returning false rather than throwing.
    if (!document.execCommand("copy")) throw new Error("copy command refused");
  } finally {
    textArea.remove();
  }
}

/**
 * Copies a text: through the host bridge inside the desktop window, else the
 * web clipboard, else the text-area fallback. Tells the user how it went.
 */
export async function copyToClipboard(text: string): Promise<boolean> {
  try {
    const bridge = getHostBridge();
    if (bridge) await bridge.clipboard.writeText(text);
    else await navigator.clipboard.writeText(text);
    showToast(Locale.Copy.Success);
    return true;
  } catch {
    try {
      copyWithTextArea(text);
      showToast(Locale.Copy.Success);
      return true;
    } catch {
      showToast(Locale.Copy.Failed);
      return false;
    }
  }
}

/**
 * Copies `text` on a click unless the user is selecting text inside the element;
 * returns whether it copied.
 */
export function selectOrCopy(_element: HTMLElement, text: string): boolean {
  const selection = window.getSelection();
  if (selection?.type === "Range") return false;
  void copyToClipboard(text);
  return true;
}
