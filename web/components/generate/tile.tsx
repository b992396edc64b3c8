"use client";

import { Download, ImagePlus, Loader2, Sparkles } from "lucide-react";
import { memo, useState } from "react";
import Locale from "@/locales";
import { isUpscaleInput } from "@/stores/painting/input";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { useDialogs } from "./dialog-state";
import { DeleteButton } from "./delete-button";
import { TILE_DRAG_TYPE } from "./init-image";

const actionClass = "flex cursor-pointer items-center gap-1 rounded-md bg-app-white/90 px-2 py-1 text-xs text-app-black shadow hover:bg-app-white";

export function SpinnerTile() {
  return (
    <div className="flex aspect-square items-center justify-center rounded-[10px] bg-hover" data-testid="tile-pending">
      <Loader2 size={24} className="animate-spin opacity-60" />
    </div>
  );
}

/** A finished picture: click to enlarge, drag onto the initial image, hover for actions. */
export const PictureTile = memo(function PictureTile({ imageId, narrow }: { imageId: string; narrow: boolean }) {
  const image = usePainting((s) => s.images[imageId]);
  const input = usePainting((s) => (image ? s.inputs[image.inputID] : undefined));
  const isInitial = usePainting((s) => !!image && s.inputs[s.currentInputID]?.init?.src === image.src);
  // The actions mount only while the pointer or the focus is on the tile: a long list
  // scrolls past hundreds of tiles, and most are never hovered.
  const [active, setActive] = useState(false);
  if (!image || !input) return null;
  const store = getPaintingStore().getState();
  const A = Locale.Painting.Actions;
  return (
    <div
      className="group relative overflow-hidden rounded-[10px] bg-hover"
      draggable
      onDragStart={(e) => e.dataTransfer.setData(TILE_DRAG_TYPE, imageId)}
      onPointerEnter={() => setActive(true)}
      onPointerLeave={() => setActive(false)}
      onFocus={() => setActive(true)}
      onBlur={(e) => !e.currentTarget.contains(e.relatedTarget) && setActive(false)}
      data-testid="tile"
    >
      <button type="button" className="block w-full cursor-zoom-in" onClick={() => useDialogs.getState().set({ picture: imageId })}>
        {/* eslint-disable-next-line @next/next/no-img-element -- object URLs */}
        <img src={image.src} alt={input.prompts[0]?.text ?? ""} decoding="async" className="w-full object-contain" style={{ aspectRatio: `${input.width} / ${input.height}` }} />
      </button>
      {isUpscaleInput(input) && (
        <span className="absolute left-2 top-2 rounded bg-black/60 px-1.5 py-0.5 text-[10px] text-white">{A.Upscaled(input.width, input.height)}</span>
      )}
      {active && (
      <div className="absolute inset-x-0 bottom-0 flex flex-wrap gap-1 p-2">
        <button type="button" className={actionClass} onClick={() => void store.variations(imageId)}>
          <Sparkles size={12} />
          {A.Variations}
        </button>
        {!narrow && (
          <>
            <button type="button" className={actionClass} disabled={isInitial} onClick={() => store.setInitialImageFromPicture(imageId)}>
              <ImagePlus size={12} />
              {isInitial ? Locale.Painting.Init.IsInitial : A.SetInitial}
            </button>
            <button type="button" className={actionClass} title={A.DownloadImage} aria-label={A.DownloadImage} onClick={() => useDialogs.getState().set({ download: imageId })}>
              <Download size={12} />
            </button>
            <DeleteButton label={A.DeleteImage} className="bg-app-white/90 text-app-black" onConfirm={() => store.deleteImages([imageId])} />
          </>
        )}
      </div>
      )}
    </div>
  );
});
