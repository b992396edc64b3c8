// The window's editor store: the inpainting service of the build settings, canvases for
// pictures and masks, and the object-store upload for a signed-in user.
import { INPAINT_BASE_URL } from "@/lib/build-settings";
import { blobToDataUrl, decodePicture, downloadBlob, drawMaskPicture } from "@/lib/canvas-media";
import { currentToken } from "../access";
import { uploadResult } from "./upload-result";
import { createEditorStore } from "./store";

export const useEditorStore = createEditorStore(
  {
    inpaintBaseUrl: INPAINT_BASE_URL,
    media: { load: decodePicture, drawMask: drawMaskPicture, dataUrl: blobToDataUrl, download: downloadBlob },
    upload: uploadResult,
    canUpload: () => currentToken() !== "",
    now: () => performance.now(),
  },
  typeof window !== "undefined",
);

export * from "./defaults";
export type { EditorStore } from "./store";
export { isDiffusion } from "./history";
export { fitScale, centredCropper, clampCropper, clampExtender } from "./geometry";
export { pingKeepAlive as keepDesktopServerAlive } from "@/clients/inpaint";
