"use client";

import { ChevronLeft, ChevronRight, Download, ImagePlus, Loader2, Recycle, Sparkles } from "lucide-react";
import { useEffect, useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { Modal } from "@/components/ui/modal";
import { reducedRatio, sizeText } from "@/lib/painting/sizes";
import { stylePreset } from "@/lib/painting/styles";
import { isUpscaleInput } from "@/stores/painting/input";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { useDialogs } from "./dialog-state";

function Detail({ label, value }: { label: string; value: string | number }) {
  return (
    <div className="flex justify-between gap-4 text-xs">
      <span className="opacity-70">{label}</span>
      <span className="tabular-nums">{value}</span>
    </div>
  );
}

/** The enlarged picture, stepping through every picture of the screen in arrival order. */
export function PictureDialog({ imageId }: { imageId: string }) {
  const order = usePainting((s) => s.imageOrder);
  const image = usePainting((s) => s.images[imageId]);
  const input = usePainting((s) => (image ? s.inputs[image.inputID] : undefined));
  const [loaded, setLoaded] = useState(false);
  const position = order.indexOf(imageId);
  const go = (step: number) => {
    const next = order[position + step];
    if (next) {
      setLoaded(false);
      useDialogs.getState().set({ picture: next });
    }
  };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "ArrowLeft") go(-1);
      if (event.key === "ArrowRight") go(1);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  });
  if (!image || !input) return null;
  const close = () => useDialogs.getState().set({ picture: undefined });
  const store = getPaintingStore().getState();
  const A = Locale.Painting.Actions;
  const style = stylePreset(input.extras.$IPC.preset);
  const upscale = isUpscaleInput(input);

  return (
    <Modal title={`${position + 1} / ${order.length}`} onClose={close} className="max-w-[1000px]">
      <div className="flex flex-col gap-4 md:flex-row" data-testid="picture-dialog">
        <div className="relative flex flex-1 items-center justify-center">
          <IconButton aria-label={A.Previous} title={A.Previous} icon={<ChevronLeft size={18} />} disabled={position <= 0} onClick={() => go(-1)} />
          <div className="relative flex min-h-48 flex-1 items-center justify-center">
            {!loaded && <Loader2 size={24} className="absolute animate-spin opacity-60" />}
            {/* eslint-disable-next-line @next/next/no-img-element -- object URLs */}
            <img src={image.src} alt={input.prompts[0]?.text ?? ""} onLoad={() => setLoaded(true)} className="max-h-[60vh] max-w-full rounded-md object-contain" />
          </div>
          <IconButton aria-label={A.Next} title={A.Next} icon={<ChevronRight size={18} />} disabled={position >= order.length - 1} onClick={() => go(1)} />
        </div>
        <div className="flex w-full flex-col gap-3 md:w-72">
          {input.prompts
            .filter((p) => p.text !== "")
            .map((p, i) => (
              <div key={i} className="flex flex-col gap-1">
                <span className="text-xs font-medium opacity-70">{p.weight > 0 ? Locale.Painting.Prompt.Positive : Locale.Painting.Prompt.NegativeShort}</span>
                {p.tags?.length ? (
                  <div className="flex flex-wrap gap-1">
                    {p.tags.map((tag, j) => (
                      <span key={j} className="rounded-full bg-second px-2 py-0.5 text-xs">
                        {tag}
                      </span>
                    ))}
                  </div>
                ) : (
                  <p className="text-sm">{p.text}</p>
                )}
              </div>
            ))}
          <div className="flex flex-wrap gap-1.5">
            <IconButton bordered icon={<Sparkles size={14} />} text={A.Variations} onClick={() => (close(), void store.variations(imageId))} />
            <IconButton bordered icon={<ImagePlus size={14} />} text={A.SetInitialLong} onClick={() => store.setInitialImageFromPicture(imageId)} />
            <IconButton bordered icon={<Recycle size={14} />} text={A.Reuse} onClick={() => store.reusePrompt(imageId)} />
            <IconButton bordered icon={<Download size={14} />} text={A.Download} onClick={() => useDialogs.getState().set({ download: imageId })} />
          </div>
          <div className="flex flex-wrap gap-1.5 text-xs">
            {input.model && <span className="rounded-full border border-black/10 px-2 py-0.5 dark:border-white/20">{input.model}</span>}
            {style && (
              <span className="flex items-center gap-1 rounded-full border border-black/10 py-0.5 pl-0.5 pr-2 dark:border-white/20">
                {/* eslint-disable-next-line @next/next/no-img-element -- static previews */}
                <img src={style.preview} alt="" className="size-4 rounded-full" />
                {style.label}
              </span>
            )}
          </div>
          <div className="flex flex-col gap-1">
            <Detail label={Locale.Painting.Details.Ratio} value={reducedRatio(input.width, input.height)} />
            <Detail label={Locale.Painting.Details.Size} value={sizeText(input.width, input.height)} />
            {!upscale && input.cfgScale !== undefined && <Detail label={Locale.Painting.Details.CfgScale} value={input.cfgScale} />}
            {!upscale && <Detail label={Locale.Painting.Details.Steps} value={input.steps} />}
          </div>
        </div>
      </div>
    </Modal>
  );
}
