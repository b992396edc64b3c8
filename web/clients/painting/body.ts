import type { PaintingPrompt, Sampler } from "@/lib/painting/types";

/** The settings of one request as the painting client receives them. */
export interface PluginInput {
  sampler?: Sampler;
  cfgScale?: number;
  width?: number;
  height?: number;
  model?: string;
  seed?: number;
  steps?: number;
  /** The style preset id. */
  style?: string;
  prompts: PaintingPrompt[];
  initialImage?: { blob: Blob; weight: number };
}

export const UPSCALER_MODEL = "esrgan-v1-x2plus";
export const UPSCALING_MODELS = [UPSCALER_MODEL, "stable-diffusion-x2-latent-upscaler", "stable-diffusion-x4-latent-upscaler"];
export const DEFAULT_CFG_SCALE = 7;
export const DEFAULT_SIZE = 512;
export const DEFAULT_STEPS = 20;

export function isUpscalingModel(model: string | undefined): boolean {
  return model !== undefined && UPSCALING_MODELS.includes(model);
}

/** 2, 4 or 8 by the "x2", "x4" or "x8" in the upscaler's name, else 1. */
export function upscaleFactor(model: string): number {
  for (const factor of [2, 4, 8]) if (model.includes(`x${factor}`)) return factor;
  return 1;
}

/** Only the upscaler, given the initial image at full weight, goes to the upscaling path. */
export function isUpscaleRequest(input: PluginInput): boolean {
  return input.initialImage?.weight === 1 && input.model === UPSCALER_MODEL;
}

export function sdPath(input: PluginInput): string {
  if (!input.initialImage) return "/sdapi/v1/txt2img";
  return isUpscaleRequest(input) ? "/sdapi/v1/extra-single-image" : "/sdapi/v1/img2img";
}

function firstPrompt(prompts: PaintingPrompt[], positive: boolean): PaintingPrompt | undefined {
  return prompts.find((p) => p.text !== "" && (positive ? p.weight > 0 : p.weight < 0));
}

function seedOf(input: PluginInput): number {
  return !input.seed ? -1 : input.seed;
}

/**
 * The body of a text-to-image or image-to-image request. The field order is the one the
 * image servers log and some of them depend on, so it is built field by field.
 */
export function generationBody(input: PluginInput, batchSize: number, initBase64?: string): Record<string, unknown> {
  const body: Record<string, unknown> = {
    seed: seedOf(input),
    cfgScale: input.cfgScale ?? DEFAULT_CFG_SCALE,
    model: input.model,
    style: input.style,
    width: input.width || DEFAULT_SIZE,
    height: input.height || DEFAULT_SIZE,
    sampler_name: input.sampler?.name ?? "",
    sampler_index: input.sampler?.name ?? "",
    prompt: firstPrompt(input.prompts, true)?.text ?? "",
    negative_prompt: firstPrompt(input.prompts, false)?.text ?? "",
    tags: input.prompts.find((p) => p.tags && p.tags.length > 0 && p.weight > 0)?.tags ?? null,
    steps: input.steps || DEFAULT_STEPS,
    batch_size: batchSize,
    save_images: true,
  };
  if (input.initialImage && input.initialImage.weight !== 0) body.denoising_strength = 1 - input.initialImage.weight;
  if (input.initialImage && initBase64 !== undefined) body.init_images = [initBase64];
  return body;
}

export function upscaleBody(input: PluginInput, upscaler: string, imageBase64: string): Record<string, unknown> {
  return {
    seed: seedOf(input),
    cfgScale: input.cfgScale ?? DEFAULT_CFG_SCALE,
    upscaling_resize_w: input.width || DEFAULT_SIZE,
    upscaling_resize_h: input.height || DEFAULT_SIZE,
    upscaler_1: upscaler,
    image: imageBase64,
  };
}

/**
 * The ids the server gave the pictures it kept, when it says them (the local services'
 * proxy does, a plain web UI does not): aligned with `picturesOfAnswer`, else undefined.
 */
export function idsOfAnswer(answer: unknown, upscale: boolean, batchSize: number): string[] | undefined {
  const ids = (answer as { ids?: unknown })?.ids;
  if (!Array.isArray(ids) || !ids.every((id) => typeof id === "string" || typeof id === "number")) return undefined;
  const all = ids.map(String);
  const kept = picturesOfAnswer(answer, upscale, batchSize).length;
  if (all.length === kept) return all;
  if (!upscale && all.length === kept + 1) return all.slice(1);
  return undefined;
}

/**
 * The Base64 pictures of an answer. Some servers put a grid of the whole batch first;
 * a list longer than the batch loses its first element.
 */
export function picturesOfAnswer(answer: unknown, upscale: boolean, batchSize: number): string[] {
  if (typeof answer !== "object" || answer === null) throw new Error("the image server's answer is not a JSON object");
  const record = answer as { image?: unknown; images?: unknown };
  if (upscale) {
    if (typeof record.image !== "string") throw new Error("the image server's answer has no image");
    return [record.image];
  }
  if (!Array.isArray(record.images)) throw new Error("the image server's answer has no images");
  const images = record.images.filter((image): image is string => typeof image === "string");
  return images.length > batchSize ? images.slice(1) : images;
}
