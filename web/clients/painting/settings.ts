// The painting client's three settings, each read from and written to its own
// local-storage key. No screen edits them; a user may set the keys by hand.

export interface KeyValueStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export const PaintingStorageKey = {
  BaseUrl: "webui-host-url",
  Upscaler: "upscaler1",
  HistoryImagesCount: "historyImagesCount",
  SavedModel: "webui-saved-model",
  SavedSampler: "webui-saved-sampler",
} as const;

export const UPSCALERS = [
  "None",
  "Lanczos",
  "Nearest",
  "ESRGAN_4x",
  "LDSR",
  "R-ESRGAN 4x+",
  "R-ESRGAN 4x+ Anime6B",
  "ScuNET GAN",
  "ScuNET PSNR",
  "SwinIR_4x",
] as const;

export interface PluginSetting<T> {
  title: string;
  description: string;
  storageKey: string;
  value: T;
}

export interface PaintingSettings {
  baseUrl: PluginSetting<string>;
  upscaler: PluginSetting<string>;
  historyImagesCount: PluginSetting<number>;
}

export const HISTORY_COUNT_RANGE = { min: 0, max: 50, step: 1 } as const;

function readNumber(text: string | null, fallback: number): number {
  if (text === null || text.trim() === "") return fallback;
  const value = Number(text);
  if (!Number.isFinite(value)) return fallback;
  return Math.min(HISTORY_COUNT_RANGE.max, Math.max(HISTORY_COUNT_RANGE.min, Math.round(value)));
}

export function readPaintingSettings(storage: KeyValueStorage): PaintingSettings {
  const upscaler = storage.getItem(PaintingStorageKey.Upscaler);
  return {
    baseUrl: {
      title: "Host URL",
      description: "The address of your own image server",
      storageKey: PaintingStorageKey.BaseUrl,
      value: (storage.getItem(PaintingStorageKey.BaseUrl) ?? "").trim().replace(/\/+$/, ""),
    },
    upscaler: {
      title: "Upscaler 1",
      description: "The upscaler of upscale requests",
      storageKey: PaintingStorageKey.Upscaler,
      value: upscaler && (UPSCALERS as readonly string[]).includes(upscaler) ? upscaler : "None",
    },
    historyImagesCount: {
      title: "History image count",
      description: "How many history groups one page asks for",
      storageKey: PaintingStorageKey.HistoryImagesCount,
      value: readNumber(storage.getItem(PaintingStorageKey.HistoryImagesCount), 20),
    },
  };
}
