"use client";

import * as Menu from "@radix-ui/react-dropdown-menu";
import { useQuery } from "@tanstack/react-query";
import { ChevronDown } from "lucide-react";
import Locale from "@/locales";
import { STYLE_PRESETS } from "@/lib/painting/styles";
import { getPaintingPlugin, getPaintingStore, usePainting } from "@/stores/painting";
import { stylesQuery } from "@/stores/painting/queries";

function Preview({ src }: { src: string; label: string }) {
  // eslint-disable-next-line @next/next/no-img-element -- small static previews
  return <img src={src} alt="" className="size-8 rounded object-cover" loading="lazy" />;
}

/** "风格": the style presets with their previews, in two columns down the left first. */
export function StyleChooser() {
  const preset = usePainting((s) => s.inputs[s.currentInputID]?.extras.$IPC.preset ?? "none");
  // Local data, but read through the cache like the server's lists.
  const presets = useQuery(stylesQuery(getPaintingPlugin())).data ?? STYLE_PRESETS;
  const chosen = presets.find((p) => p.id === preset);
  const choose = (id: string) => {
    const input = getPaintingStore().getState().inputs[getPaintingStore().getState().currentInputID];
    if (input) getPaintingStore().getState().updateCurrent({ extras: { ...input.extras, $IPC: { ...input.extras.$IPC, preset: id } } });
  };
  const half = Math.ceil(presets.length / 2);
  return (
    <div className="flex items-center gap-2 text-sm">
      <span className="shrink-0 font-medium">{Locale.Painting.Style}</span>
      <Menu.Root>
        <Menu.Trigger
          className="flex flex-1 cursor-pointer items-center gap-2 rounded-[10px] border border-black/10 px-2 py-1 hover:bg-hover dark:border-white/20"
          data-testid="style-chooser"
        >
          {chosen ? <Preview src={chosen.preview} label={chosen.label} /> : null}
          <span className="flex-1 text-left">{chosen?.label ?? Locale.Painting.ChooseStyle}</span>
          <ChevronDown size={14} className="opacity-60" />
        </Menu.Trigger>
        <Menu.Portal>
          <Menu.Content align="start" className="z-[10001] grid max-h-[70vh] grid-cols-2 gap-1 overflow-y-auto rounded-[10px] border border-black/10 bg-app-white p-2 text-sm text-app-black shadow-[var(--card-shadow)] dark:border-white/20">
            <Menu.Item onSelect={() => choose("none")} className="col-span-2 cursor-pointer rounded-md px-2 py-1 opacity-70 outline-none data-[highlighted]:bg-hover" style={{ gridRow: 1 }}>
              {Locale.Painting.ChooseStyle}
            </Menu.Item>
            {presets.map((p, i) => (
              <Menu.Item key={p.id} style={{ gridRow: (i % half) + 2, gridColumn: i < half ? 1 : 2 }} onSelect={() => choose(p.id)} className="flex cursor-pointer items-center gap-2 rounded-md px-2 py-1 outline-none data-[highlighted]:bg-hover">
                <Preview src={p.preview} label={p.label} />
                {p.label}
              </Menu.Item>
            ))}
          </Menu.Content>
        </Menu.Portal>
      </Menu.Root>
    </div>
  );
}
