// Our own pictures and files as the export and the save dialogs need them: bytes, and data
// addresses read once per address for the page's life.
import { readBlob } from "@/clients/resource";

export { readBlob as pictureBytes };

const dataUrls = new Map<string, Promise<string>>();

function readAsDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(blob);
  });
}

/** The resource as a data address; read once per address and page (a failed read is tried again next time). */
export function embeddedResource(url: string): Promise<string> {
  let pending = dataUrls.get(url);
  if (!pending) {
    pending = readBlob(url).then(readAsDataUrl);
    dataUrls.set(url, pending);
    pending.catch(() => dataUrls.delete(url));
  }
  return pending;
}
