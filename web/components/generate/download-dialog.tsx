"use client";

import { useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { Modal } from "@/components/ui/modal";
import { cn } from "@/lib/utils";
import { downloadName, isUpscaleInput } from "@/stores/painting/input";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { useDialogs } from "./dialog-state";
import { savePicture } from "./save-picture";

/** "下载": a file name, 1x or 2x, and one button that downloads (after upscaling for 2x). */
export function DownloadDialog({ imageId }: { imageId: string }) {
  const image = usePainting((s) => s.images[imageId]);
  const input = usePainting((s) => (image ? s.inputs[image.inputID] : undefined));
  const [name, setName] = useState(() => (input ? downloadName(input) : ""));
  const [scale, setScale] = useState<1 | 2>(1);
  const [busy, setBusy] = useState(false);
  if (!image || !input) return null;
  const close = () => useDialogs.getState().set({ download: undefined });
  const upscaled = isUpscaleInput(input);
  const D = Locale.Painting.DownloadDialog;

  const run = async () => {
    if (scale === 1 || upscaled) {
      await savePicture(image.src, name || downloadName(input));
      close();
      return;
    }
    setBusy(true);
    const id = await getPaintingStore().getState().upscale(imageId);
    setBusy(false);
    if (!id) return;
    const { images, inputs } = getPaintingStore().getState();
    await savePicture(images[id].src, downloadName(inputs[images[id].inputID]));
    close();
  };

  return (
    <Modal title={Locale.Painting.Actions.Download} onClose={close} className="max-w-[440px]">
      <div className="flex flex-col gap-4" data-testid="download-dialog">
        <label className="flex flex-col gap-1 text-sm">
          {D.FileName}
          <input
            value={name}
            placeholder={D.Placeholder}
            onChange={(e) => setName(e.target.value)}
            onFocus={(e) => {
              const field = e.target;
              const dot = field.value.lastIndexOf(".");
              requestAnimationFrame(() => field.setSelectionRange(0, dot > 0 ? dot : field.value.length));
            }}
            className="rounded-[10px] border border-black/10 bg-app-gray px-2.5 py-1.5 outline-none focus:border-primary dark:border-white/20"
          />
        </label>
        <div className="flex items-center gap-2 text-sm" role="radiogroup" aria-label={D.Upscale}>
          <span>{D.Upscale}</span>
          {([1, 2] as const).map((s) => (
            <button
              key={s}
              type="button"
              role="radio"
              aria-checked={(upscaled ? 2 : scale) === s}
              disabled={upscaled}
              onClick={() => setScale(s)}
              className={cn("cursor-pointer rounded-md border border-black/10 px-3 py-1 disabled:cursor-not-allowed dark:border-white/20", (upscaled ? 2 : scale) === s && "border-primary bg-primary text-white")}
            >
              {s}x
            </button>
          ))}
        </div>
        <IconButton
          variant="primary"
          disabled={busy}
          onClick={() => void run()}
          text={
            busy ? (
              D.Upscaling
            ) : scale === 2 && !upscaled ? (
              <span className="flex items-center gap-2">
                {D.UpscaleAndDownload}
                <span className="rounded bg-white/25 px-1.5 text-[10px]">0.2</span>
              </span>
            ) : (
              D.Download
            )
          }
        />
      </div>
    </Modal>
  );
}
