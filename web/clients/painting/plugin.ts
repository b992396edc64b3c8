import type { Sampler } from "@/lib/painting/types";
import { base64ToBlob, blobToBase64 } from "@/lib/painting/base64";
import { STYLE_PRESETS } from "@/lib/painting/styles";
import {
  DEFAULT_CFG_SCALE,
  DEFAULT_STEPS,
  generationBody,
  idsOfAnswer,
  isUpscaleRequest,
  picturesOfAnswer,
  sdPath,
  upscaleBody,
  type PluginInput,
} from "./body";
import { PaintingStorageKey, readPaintingSettings, type KeyValueStorage, type PaintingSettings } from "./settings";
import * as webui from "./webui";

export interface PluginImage {
  id: string;
  createdAt: number;
  blob: Blob;
  input: PluginInput;
}

export interface PluginResult {
  id: string;
  images: PluginImage[];
}

export interface PaintingPluginOptions {
  /** The chat service's base URL; the proxy lives under it. */
  chatBaseUrl: string;
  objectStoreUrl: string;
  storage: KeyValueStorage;
  fetch?: webui.Fetch;
  random?: () => number;
  now?: () => number;
}

function numberOr(value: unknown, fallback: number): number {
  const n = typeof value === "number" ? value : typeof value === "string" && value.trim() !== "" ? Number(value) : NaN;
  return Number.isFinite(n) ? n : fallback;
}

function createdTime(value: unknown, fallback: number): number {
  if (typeof value === "number") return value;
  if (typeof value === "string") {
    const parsed = Date.parse(value);
    if (!Number.isNaN(parsed)) return parsed;
  }
  return fallback;
}

/** The one object through which the painting screen reaches an image server. */
export function createPaintingPlugin(options: PaintingPluginOptions) {
  const fetchFn: webui.Fetch = options.fetch ?? ((...args) => fetch(...args));
  const random = options.random ?? Math.random;
  const now = options.now ?? Date.now;
  const proxy = webui.paintingProxyBase(options.chatBaseUrl);
  let settings: PaintingSettings = readPaintingSettings(options.storage);
  // A user-run server takes generation and the model list; samplers, history and
  // delete always stay on the proxy.
  const generationBase = () => settings.baseUrl.value || proxy;
  const numericId = () => String(Math.floor(random() * 1e15));

  return {
    get settings() {
      return settings;
    },

    setSetting<K extends keyof PaintingSettings>(key: K, value: PaintingSettings[K]["value"]) {
      options.storage.setItem(settings[key].storageKey, String(value));
      settings = readPaintingSettings(options.storage);
    },

    async createStableDiffusionImages(input?: PluginInput, count = 4): Promise<PluginResult> {
      if (!input) throw new Error("options is required");
      const base = generationBase();
      const checkpoint = await webui.readOptions(fetchFn, base).then(
        (o) => o.sd_model_checkpoint,
        () => undefined,
      );
      if (input.sampler?.name) options.storage.setItem(PaintingStorageKey.SavedSampler, input.sampler.name);
      if (input.model) options.storage.setItem(PaintingStorageKey.SavedModel, input.model);
      const upscale = isUpscaleRequest(input);
      if (input.model && input.model !== checkpoint && !upscale) {
        options.storage.setItem(PaintingStorageKey.SavedModel, input.model);
        // Whether the switch worked shows in the pictures; the request follows regardless.
        await webui.switchCheckpoint(fetchFn, base, input.model).catch(() => undefined);
      }
      const initBase64 = input.initialImage ? await blobToBase64(input.initialImage.blob) : undefined;
      const body = upscale
        ? upscaleBody(input, settings.upscaler.value, initBase64 ?? "")
        : generationBody(input, count, initBase64);
      const answer = await webui.postImages(fetchFn, base, sdPath(input), body);
      const pictures = picturesOfAnswer(answer, upscale, count);
      // With the server's own ids a picture made now can be deleted on the server too.
      const ids = idsOfAnswer(answer, upscale, count);
      const createdAt = now();
      return {
        id: numericId(),
        images: pictures.map((picture, index) => ({
          id: ids?.[index] ?? numericId(),
          createdAt,
          blob: base64ToBlob(picture, "image/jpeg"),
          input: { ...input, initialImage: undefined },
        })),
      };
    },

    getStableDiffusionModels: () => webui.listModels(fetchFn, generationBase()),
    getStableDiffusionSamplers: () => webui.listSamplers(fetchFn, proxy),
    getStableDiffusionStyles: async () => STYLE_PRESETS,

    getStableDiffusionDefaultInput(): { steps: number; sampler: Sampler; model: string } {
      const sampler = options.storage.getItem(PaintingStorageKey.SavedSampler) ?? "";
      return {
        steps: DEFAULT_STEPS,
        sampler: { id: sampler, name: sampler },
        model: options.storage.getItem(PaintingStorageKey.SavedModel) ?? "",
      };
    },

    /** One page of the history as the server keeps it (no picture bytes). */
    readHistoryPage: (pageNum: number) => webui.readHistoryPage(fetchFn, proxy, settings.historyImagesCount.value, pageNum),

    /**
     * The pictures of history groups, fetched one after the other. A picture that cannot
     * be read is left out; a group left without pictures is dropped.
     */
    async loadHistoryGroups(groups: webui.HistoryGroupRecord[]): Promise<PluginResult[]> {
      const results: PluginResult[] = [];
      for (const group of groups) {
        const images: PluginImage[] = [];
        for (const record of group.images) {
          let blob: Blob;
          try {
            blob = await webui.fetchObject(fetchFn, options.objectStoreUrl, record.path);
          } catch (error) {
            console.error("[Painting] history picture not loaded", error);
            continue;
          }
          const cfg = numberOr(record.cfgScale, DEFAULT_CFG_SCALE);
          images.push({
            id: String(record.id),
            createdAt: createdTime(record.createdAt, NaN),
            blob,
            input: {
              prompts: [{ text: record.prompt ?? "", weight: 1, tags: record.tags ?? undefined }],
              model: record.model ?? "",
              width: numberOr(record.width, 512),
              height: numberOr(record.height, 512),
              seed: numberOr(record.seed, 0),
              steps: numberOr(record.steps, DEFAULT_STEPS),
              cfgScale: cfg,
              style: "",
            },
          });
        }
        if (images.length > 0) results.push({ id: String(group.id), images });
      }
      return results;
    },

    async getStableDiffusionExistingImages(pageNum: number): Promise<PluginResult[]> {
      return this.loadHistoryGroups(await this.readHistoryPage(pageNum));
    },

    deleteStableDiffusionImages: (ids: string[]) => webui.deleteImages(fetchFn, proxy, ids),
  };
}

export type PaintingPlugin = ReturnType<typeof createPaintingPlugin>;
