"use client";

import { useQuery } from "@tanstack/react-query";
import { Footprints, Gauge, Sprout, X } from "lucide-react";
import Locale from "@/locales";
import { Modal } from "@/components/ui/modal";
import { Select } from "@/components/ui/select";
import { getPaintingPlugin, getPaintingStore, usePainting } from "@/stores/painting";
import { modelsQuery, samplersQuery } from "@/stores/painting/queries";
import { NumberField } from "./number-field";
import { RatioSlider } from "./ratio-slider";

const MAX_SEED = 4294967295;

export function SettingsDialog({ onClose }: { onClose: () => void }) {
  const input = usePainting((s) => s.inputs[s.currentInputID]);
  const count = usePainting((s) => s.count);
  const models = useQuery(modelsQuery(getPaintingPlugin()));
  const samplers = useQuery(samplersQuery(getPaintingPlugin()));
  const store = getPaintingStore().getState();
  if (!input) return null;
  const F = Locale.Painting.Form;

  return (
    <Modal title={Locale.Painting.Settings} onClose={onClose} className="max-w-[480px]">
      <div className="flex flex-col gap-4" data-testid="painting-settings">
        <RatioSlider />
        <label className="flex items-center gap-2 text-sm">
          <span className="shrink-0">{F.Count}</span>
          <input type="range" min={1} max={10} step={1} value={count} onChange={(e) => store.setCount(Number(e.target.value))} className="flex-1 accent-[var(--primary)]" aria-label={F.Count} />
          <span className="w-6 text-right tabular-nums">{count}</span>
        </label>
        <NumberField
          label={F.CfgScale}
          icon={<Gauge size={14} />}
          tooltip={F.CfgTip}
          value={input.cfgScale}
          min={1}
          max={30}
          step={0.1}
          placeholder={Locale.Painting.Auto}
          onChange={(cfgScale) => store.updateCurrent({ cfgScale })}
        />
        <NumberField
          label={F.Steps}
          icon={<Footprints size={14} />}
          tooltip={F.StepsTip}
          value={input.steps}
          min={10}
          max={150}
          step={1}
          onChange={(steps) => steps !== undefined && store.updateCurrent({ steps })}
        />
        <NumberField
          label={F.Seed}
          icon={<Sprout size={14} />}
          tooltip={F.SeedTip}
          value={input.seed === 0 ? undefined : input.seed}
          min={1}
          max={MAX_SEED}
          step={1}
          placeholder={Locale.Painting.Auto}
          onChange={(seed) => store.updateCurrent({ seed: seed ?? 0 })}
          after={
            input.seed !== 0 && (
              <button type="button" aria-label={F.ClearSeed} title={F.ClearSeed} className="cursor-pointer rounded p-0.5 hover:bg-hover" onClick={() => store.updateCurrent({ seed: 0 })}>
                <X size={14} />
              </button>
            )
          }
        />
        <label className="flex items-center gap-2 text-sm">
          <span className="w-16 shrink-0">{F.Model}</span>
          <Select className="flex-1" value={input.model} aria-label={F.Model} onChange={(e) => store.setModel(e.target.value)}>
            <option value="" disabled>
              {models.isLoading ? Locale.Painting.Loading : input.model || F.ModelPlaceholder}
            </option>
            {models.data?.map((m) => (
              <option key={m.id} value={m.id}>
                {m.label}
              </option>
            ))}
          </Select>
        </label>
        <label className="flex items-center gap-2 text-sm">
          <span className="w-16 shrink-0">{F.Sampler}</span>
          <Select
            className="flex-1"
            value={input.sampler.name}
            aria-label={F.Sampler}
            onChange={(e) => store.updateCurrent({ sampler: { id: e.target.value, name: e.target.value } })}
          >
            <option value="" disabled>
              {input.sampler.name || F.SamplerPlaceholder}
            </option>
            {samplers.data?.map((s) => (
              <option key={s.id} value={s.name}>
                {s.name}
              </option>
            ))}
          </Select>
        </label>
      </div>
    </Modal>
  );
}
