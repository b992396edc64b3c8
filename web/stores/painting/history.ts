import type { PluginResult } from "@/clients/painting/plugin";
import { DEFAULT_CFG_SCALE } from "@/clients/painting/body";
import type { GenerationInput, OutputGroup, PaintingImage } from "@/lib/painting/types";
import { defaultInput } from "./input";

/** Output groups, pictures and inputs for history groups not yet on the screen. */
export function historyRecords(
  results: PluginResult[],
  known: Record<string, OutputGroup>,
  deps: { uuid: () => string; objectUrl: (blob: Blob) => string },
) {
  const inputs: Record<string, GenerationInput> = {};
  const images: Record<string, PaintingImage> = {};
  const groups: Record<string, OutputGroup> = {};
  // Arrival order, kept apart: numeric ids would reorder the keys of a plain object.
  const order: string[] = [];
  for (const result of results) {
    if (known[result.id] || result.images.length === 0) continue;
    let lastInputID = "";
    for (const picture of result.images) {
      const settings = picture.input;
      const input: GenerationInput = {
        ...defaultInput(deps.uuid(), "", { model: settings.model ?? "", sampler: { id: "", name: "" } }),
        prompts: settings.prompts.map((p) => ({ ...p })),
        width: settings.width ?? 512,
        height: settings.height ?? 512,
        seed: settings.seed ?? 0,
        steps: settings.steps ?? 20,
        cfgScale: settings.cfgScale ?? DEFAULT_CFG_SCALE,
        strength: 1,
        extras: { $IPC: { preset: "" } },
      };
      inputs[input.id] = input;
      lastInputID = input.id;
      order.push(picture.id);
      images[picture.id] = {
        id: picture.id,
        inputID: input.id,
        created: picture.createdAt,
        src: deps.objectUrl(picture.blob),
        finishReason: 0,
      };
    }
    const firstTime = result.images.find((p) => Number.isFinite(p.createdAt))?.createdAt;
    groups[result.id] = {
      id: result.id,
      inputID: lastInputID,
      count: result.images.length,
      imageIDs: result.images.map((p) => p.id),
      completedAt: firstTime,
      fromHistory: true,
    };
  }
  return { inputs, images, groups, order };
}
