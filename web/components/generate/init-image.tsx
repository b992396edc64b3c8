"use client";

import { ImagePlus, X } from "lucide-react";
import { useRef, useState } from "react";
import Locale from "@/locales";
import { blurForStrength } from "@/lib/painting/format";
import { cn } from "@/lib/utils";
import { getPaintingStore, usePainting } from "@/stores/painting";

/** The data-transfer type a result tile carries when dragged. */
export const TILE_DRAG_TYPE = "application/x-quorvel-picture";


export function InitImageSection() {
  const init = usePainting((s) => s.inputs[s.currentInputID]?.init ?? null);
  const strength = usePainting((s) => s.inputs[s.currentInputID]?.strength ?? 1);
  const { setInitialImageFile, setInitialImageFromPicture, removeInitialImage, setStrength } = getPaintingStore().getState();
  const [dragging, setDragging] = useState(false);
  const picker = useRef<HTMLInputElement>(null);

  // A picked file keeps the strength; a dropped one takes the last strength, as a tile does.
  const takeFile = (file: File | undefined, dropped: boolean) => {
    if (file && file.type.startsWith("image/")) setInitialImageFile(URL.createObjectURL(file), dropped);
  };

  return (
    <section
      className={cn("rounded-[10px] border border-dashed border-black/15 dark:border-white/20", dragging && "border-primary bg-second")}
      data-testid="init-image"
      onDragOver={(e) => {
        e.preventDefault();
        setDragging(true);
      }}
      onDragLeave={() => setDragging(false)}
      onDrop={(e) => {
        e.preventDefault();
        setDragging(false);
        const picture = e.dataTransfer.getData(TILE_DRAG_TYPE);
        if (picture) setInitialImageFromPicture(picture);
        else takeFile(e.dataTransfer.files[0], true);
      }}
    >
      <div className="flex items-center px-3 pt-2 text-sm font-medium">
        <span>{init ? Locale.Painting.Init.Image : Locale.Painting.Init.Upload}</span>
        <button
          type="button"
          className="ml-auto cursor-pointer rounded p-1 hover:bg-hover"
          aria-label={init ? Locale.Painting.Init.Remove : Locale.Painting.Init.Upload}
          onClick={() => (init ? removeInitialImage() : picker.current?.click())}
        >
          {init ? <X size={16} /> : <ImagePlus size={16} />}
        </button>
      </div>
      <input
        ref={picker}
        type="file"
        accept="image/*"
        className="hidden"
        data-testid="init-file"
        onChange={(e) => {
          takeFile(e.target.files?.[0], false);
          e.target.value = "";
        }}
      />
      {init ? (
        <div className="flex flex-col gap-2 p-3">
          <div className="overflow-hidden rounded-md">
            {/* eslint-disable-next-line @next/next/no-img-element -- object and data URLs */}
            <img
              src={init.src ?? init.base64}
              alt={Locale.Painting.Init.Image}
              className="max-h-48 w-full object-contain"
              style={{ filter: `blur(${blurForStrength(strength)}px)` }}
            />
          </div>
          <label className="flex items-center gap-2 text-xs">
            <span className="shrink-0">{Locale.Painting.Init.Strength}</span>
            <input
              type="range"
              min={0}
              max={100}
              step={1}
              value={Math.round(strength * 100)}
              onChange={(e) => setStrength(Number(e.target.value) / 100)}
              className="flex-1 accent-[var(--primary)]"
            />
            <span className="w-9 text-right tabular-nums">{Math.round(strength * 100)}%</span>
          </label>
        </div>
      ) : (
        <button type="button" className="w-full cursor-pointer p-5 text-center text-xs opacity-70" onClick={() => picker.current?.click()}>
          {dragging ? Locale.Painting.Init.Drop : Locale.Painting.Init.Hint}
        </button>
      )}
    </section>
  );
}
