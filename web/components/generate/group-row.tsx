"use client";

import { Download } from "lucide-react";
import { memo, useEffect, useState } from "react";
import Locale from "@/locales";
import { dividerText } from "@/lib/painting/format";
import { isGenerating, type OutputGroup } from "@/lib/painting/types";
import { downloadName } from "@/stores/painting/input";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { DeleteButton } from "./delete-button";
import { savePicture } from "./save-picture";
import { PictureTile, SpinnerTile } from "./tile";


function DateDivider({ time }: { time: number }) {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 10_000);
    return () => clearInterval(timer);
  }, []);
  return (
    <div className="flex items-center gap-3 py-2 text-xs opacity-70" data-testid="date-divider">
      <span className="h-px flex-1 bg-black/10 dark:bg-white/15" />
      {dividerText(time, now)}
      <span className="h-px flex-1 bg-black/10 dark:bg-white/15" />
    </div>
  );
}

export const gridClass = "grid grid-cols-2 gap-2 md:grid-cols-3 xl:grid-cols-4";

export const GroupRow = memo(function GroupRow({ group, first, narrow }: { group: OutputGroup; first: boolean; narrow: boolean }) {
  const input = usePainting((s) => s.inputs[group.inputID]);
  const store = getPaintingStore().getState();
  const running = isGenerating(group);
  const time = group.completedAt ?? group.requestedAt;
  const prompt = input?.prompts.find((p) => p.weight > 0 && p.text !== "");
  const A = Locale.Painting.Actions;
  return (
    <div className="flex flex-col gap-2 pb-4" data-testid="output-group">
      {!first && time !== undefined && <DateDivider time={time} />}
      <div className="flex flex-wrap items-center gap-2 text-sm">
        <div className="flex min-w-0 flex-1 flex-wrap items-center gap-1">
          {prompt?.tags?.length ? (
            prompt.tags.map((tag, i) => (
              <span key={i} className="rounded-full bg-second px-2 py-0.5 text-xs">
                {tag}
              </span>
            ))
          ) : (
            <span className="line-clamp-2 min-w-0" title={prompt?.text}>
              {prompt?.text}
            </span>
          )}
        </div>
        <button
          type="button"
          className="cursor-pointer rounded-md px-2 py-1 text-xs text-primary hover:bg-hover"
          onClick={() => group.imageIDs[0] ? store.reusePrompt(group.imageIDs[0]) : input && store.updateCurrent({ prompts: input.prompts.map((p) => ({ ...p })) })}
        >
          {A.Reuse}
        </button>
        {!running && (
          <>
            <button
              type="button"
              title={A.Download}
              aria-label={A.Download}
              className="cursor-pointer rounded-md p-1.5 hover:bg-hover"
              onClick={() => {
                const { images, inputs } = getPaintingStore().getState();
                for (const id of group.imageIDs) {
                  const image = images[id];
                  if (image) void savePicture(image.src, downloadName(inputs[image.inputID]));
                }
              }}
            >
              <Download size={14} />
            </button>
            <DeleteButton label={A.Delete} onConfirm={() => store.deleteImages(group.imageIDs)} />
          </>
        )}
        <span className="text-xs opacity-70">
          {group.count} {A.Pictures}
        </span>
      </div>
      <div className={gridClass}>
        {running
          ? Array.from({ length: group.count }, (_, i) => <SpinnerTile key={i} />)
          : group.imageIDs.map((id) => <PictureTile key={id} imageId={id} narrow={narrow} />)}
      </div>
    </div>
  );
});
