"use client";

import { useState } from "react";
import Locale from "@/locales";
import { EXAMPLES } from "@/lib/painting/examples";
import { getPaintingStore, usePainting } from "@/stores/painting";
import { gridClass } from "./group-row";

/** Before the first request: Count example pictures, consecutive from a random start. */
export function ExamplesRow() {
  const count = usePainting((s) => s.count);
  const [start] = useState(() => Math.floor(Math.random() * EXAMPLES.length));
  const shown = Array.from({ length: count }, (_, i) => EXAMPLES[(start + i) % EXAMPLES.length]);
  return (
    <div className={`${gridClass} pb-4`} data-testid="examples">
      {shown.map((example, i) => (
        <figure key={i} className="group relative overflow-hidden rounded-[10px] bg-hover">
          {/* eslint-disable-next-line @next/next/no-img-element -- static examples */}
          <img src={example.picture} alt="" className="aspect-square w-full object-cover" />
          <figcaption className="absolute inset-x-0 bottom-0 flex flex-col gap-1.5 bg-gradient-to-t from-black/75 to-transparent p-2 text-xs text-white">
            <span className="line-clamp-3">{example.prompt}</span>
            <button
              type="button"
              className="self-start cursor-pointer rounded-md bg-primary px-2 py-1 text-white hover:opacity-90"
              onClick={() => void getPaintingStore().getState().generateFromExample(example.prompt)}
            >
              {Locale.Painting.Actions.GenerateSame}
            </button>
          </figcaption>
        </figure>
      ))}
    </div>
  );
}
