"use client";

import { useEffect, useMemo, useRef, useState } from "react";
import Locale from "@/locales";
import { nearestRatioIndex, ratioList, sideBounds, sizeText } from "@/lib/painting/sizes";
import { getPaintingStore, usePainting } from "@/stores/painting";

/** How long the size bubble stays after a change. */
export const SIZE_TIP_MS = 500;

function SideSlider({ label, value, bounds, onChange }: { label: string; value: number; bounds: { min: number; max: number }; onChange: (v: number) => void }) {
  return (
    <label className="flex items-center gap-2 text-xs">
      <span className="w-12">{label}</span>
      <input type="range" min={bounds.min} max={bounds.max} step={1} value={value} onChange={(e) => onChange(Number(e.target.value))} className="flex-1 accent-[var(--primary)]" />
      <span className="w-10 text-right tabular-nums">{value}</span>
    </label>
  );
}

/** The size slider over the ratio list; double-clicking the ratio row toggles full control. */
export function RatioSlider() {
  const input = usePainting((s) => s.inputs[s.currentInputID]);
  const [fullControl, setFullControl] = useState(false);
  const [tip, setTip] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const model = input?.model ?? "";
  const entries = useMemo(() => ratioList(model, fullControl), [model, fullControl]);
  useEffect(() => () => clearTimeout(timer.current), []);
  if (!input) return null;
  const index = nearestRatioIndex(entries, input.width, input.height);
  const entry = entries[index];
  const update = (patch: { width?: number; height?: number }) => {
    getPaintingStore().getState().updateCurrent(patch);
    setTip(true);
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setTip(false), SIZE_TIP_MS);
  };

  return (
    <div className="flex flex-col gap-1.5">
      <div className="flex cursor-pointer select-none items-center justify-between text-sm" title={Locale.Painting.Form.FullControl} onDoubleClick={() => setFullControl((f) => !f)} data-testid="ratio-row">
        <span>{Locale.Painting.Form.Ratio}</span>
        <span className="tabular-nums">{entry.label.join(" : ")}</span>
      </div>
      <div className="relative">
        <input
          type="range"
          aria-label={Locale.Painting.Form.Ratio}
          min={0}
          max={Math.max(2, entries.length - 1)}
          step={1}
          value={index}
          onChange={(e) => {
            const chosen = entries[Math.min(entries.length - 1, Number(e.target.value))];
            update({ width: chosen.width, height: chosen.height });
          }}
          className="w-full accent-[var(--primary)]"
        />
        {tip && (
          <span role="tooltip" className="absolute -top-7 left-1/2 -translate-x-1/2 rounded bg-app-black px-2 py-0.5 text-xs text-app-white">
            {sizeText(input.width, input.height)}
          </span>
        )}
      </div>
      {fullControl && (
        <>
          <SideSlider label={Locale.Painting.Form.Width} value={input.width} bounds={sideBounds(model, input.height)} onChange={(width) => update({ width })} />
          <SideSlider label={Locale.Painting.Form.Height} value={input.height} bounds={sideBounds(model, input.width)} onChange={(height) => update({ height })} />
        </>
      )}
    </div>
  );
}
