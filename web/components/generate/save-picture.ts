import Locale from "@/locales";
import { showToast } from "@/components/ui/toast";
import { getHostBridge } from "@/lib/host-bridge";
import { clickDownloadLink, saveDialogFilters } from "@/components/ui/download";
import { pictureBytes } from "@/stores/resources";

/**
 * Saves a picture under a name: in the desktop window through the save dialog, elsewhere
 * as a link download of its bytes.
 */
export async function savePicture(src: string, fileName: string): Promise<void> {
  const blob = await pictureBytes(src);
  const bridge = getHostBridge();
  if (bridge) {
    try {
      const path = await bridge.dialog.save({ defaultPath: fileName, filters: saveDialogFilters(fileName) });
      if (!path) return;
      await bridge.fs.writeBinaryFile(path, new Uint8Array(await blob.arrayBuffer()));
      showToast(Locale.Download.Success);
    } catch (error) {
      console.error("[Painting] saving the picture failed", error);
      showToast(Locale.Download.Failed);
    }
    return;
  }
  const url = URL.createObjectURL(blob);
  clickDownloadLink(url, fileName);
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}
