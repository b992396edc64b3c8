// Pure helpers over generation inputs: defaults, copies, validation and what a request
// sends. The generation store calls them; tests call them directly.
import { UPSCALER_MODEL, isUpscalingModel, type PluginInput } from "@/clients/painting/body";
import { base64ToBlob } from "@/lib/painting/base64";
import { roundUpToStep } from "@/lib/painting/sizes";
import { DEFAULT_STYLE } from "@/lib/painting/styles";
import type { GenerationInput, InitialImage, PaintingPrompt, Sampler } from "@/lib/painting/types";

export const NEGATIVE_WEIGHT = -0.75;
export const DEFAULT_LAST_STRENGTH = 0.35;

export function emptyNegative(): PaintingPrompt {
  return { text: "", weight: NEGATIVE_WEIGHT };
}

export function defaultInput(
  id: string,
  text: string,
  defaults: { model: string; sampler: Sampler; steps?: number },
): GenerationInput {
  return {
    id,
    prompts: [{ text, weight: 1 }, emptyNegative()],
    model: defaults.model,
    sampler: { ...defaults.sampler },
    width: 512,
    height: 512,
    steps: defaults.steps ?? 20,
    seed: 0,
    guidance: false,
    strength: 1,
    mask: null,
    init: null,
    extras: { $IPC: { preset: DEFAULT_STYLE } },
  };
}

export function copyInput(input: GenerationInput, id: string): GenerationInput {
  return { ...structuredClone(input), id };
}

export function isUpscaleInput(input: GenerationInput): boolean {
  return isUpscalingModel(input.model);
}

/** The prompts a reuse takes: those with text, plus an empty negative one when none is negative. */
export function reusedPrompts(prompts: PaintingPrompt[]): PaintingPrompt[] {
  const kept: PaintingPrompt[] = prompts.filter((p) => p.text !== "").map((p) => (p.tags ? { ...p, tags: [...p.tags] } : { ...p }));
  if (!kept.some((p) => p.weight < 0)) kept.push(emptyNegative());
  return kept;
}

export function initialImage(src: string): InitialImage {
  return { src, mask: false, weight: 1 };
}

/** Whether the "生成" button may send this input. */
export function isValidInput(input: GenerationInput): boolean {
  const mask = input.mask as { mask?: boolean } | null;
  return (
    input.height > 0 &&
    input.height <= 2048 &&
    input.width > 0 &&
    input.width <= 2048 &&
    input.steps > 0 &&
    input.steps <= 150 &&
    (!mask || mask.mask === true) &&
    (!input.init || input.init.mask === false) &&
    (!mask || input.init !== null) &&
    input.prompts.some((p) => p.weight > 0 && p.text !== "") &&
    (input.prompts.some((p) => p.text !== "") || input.init !== null)
  );
}

/** The modifiers of an upscale of a picture made with `source`. */
export function upscaleModifiers(source: GenerationInput, src: string, factor: number): Partial<GenerationInput> {
  return {
    prompts: source.prompts.filter((p) => p.text !== ""),
    strength: 1,
    width: source.width * factor,
    height: source.height * factor,
    model: UPSCALER_MODEL,
    init: initialImage(src),
  };
}

/** Prepares a picture for the server: given a source, returns a PNG data URL. */
export type PrepareInitialImage = (src: string, target: { width: number; height: number } | null) => Promise<string>;

/** The request the painting client receives for a frozen input. */
export async function pluginInputOf(input: GenerationInput, prepare: PrepareInitialImage): Promise<PluginInput> {
  const upscale = isUpscaleInput(input);
  let initial: PluginInput["initialImage"];
  if (input.init) {
    const source = input.init.src ?? input.init.base64 ?? "";
    const prepared = await prepare(source, upscale ? null : { width: input.width, height: input.height });
    initial = { blob: base64ToBlob(prepared, "image/png"), weight: input.strength };
  }
  return {
    sampler: input.sampler,
    cfgScale: input.cfgScale,
    width: upscale ? input.width : roundUpToStep(input.width),
    height: upscale ? input.height : roundUpToStep(input.height),
    model: input.model,
    seed: input.seed,
    steps: input.steps,
    style: input.extras.$IPC.preset,
    prompts: upscale ? [] : input.prompts.filter((p) => p.text !== "" && p.weight !== 0),
    initialImage: initial,
  };
}

/** The file name of a download: seed, prompt start and model, e.g. "42_a cat_v1-5.png". */
export function downloadName(input: GenerationInput): string {
  const prompt = input.prompts.map((p) => p.text).join(" ").slice(0, 50);
  const model = input.model.replace("stable-diffusion-", "").replace("stable-", "");
  return `${input.seed}_${prompt}_${model}.png`;
}
