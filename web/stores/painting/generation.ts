// The painting screen's working state: inputs, output groups and pictures, in memory
// for the life of the window. Every server call goes through the painting client.
import { createStore, type StoreApi } from "zustand/vanilla";
import { upscaleFactor, UPSCALER_MODEL } from "@/clients/painting/body";
import type { PaintingPlugin, PluginResult } from "@/clients/painting/plugin";
import { snapSize } from "@/lib/painting/sizes";
import type { GenerationInput, OutputGroup, PaintingImage } from "@/lib/painting/types";
import { historyRecords } from "./history";
import {
  copyInput,
  DEFAULT_LAST_STRENGTH,
  emptyNegative,
  initialImage,
  pluginInputOf,
  reusedPrompts,
  upscaleModifiers,
  type PrepareInitialImage,
} from "./input";

export const MAX_HISTORY_PAGES = 10;

export interface PaintingDeps {
  plugin: Pick<PaintingPlugin, "createStableDiffusionImages" | "deleteStableDiffusionImages">;
  readHistoryPage: (page: number) => Promise<PluginResult[]>;
  /** Waits for the request limiter. */
  limit: () => Promise<void>;
  prepareInitialImage: PrepareInitialImage;
  /** The top-left width × height of a picture, as PNG. */
  cropTopLeft: (blob: Blob, width: number, height: number) => Promise<Blob>;
  objectUrl: (blob: Blob) => string;
  notify: (message: string) => void;
  uuid: () => string;
  now: () => number;
}

/** What a request may change in the input it freezes; `count` is the number of pictures. */
export type RequestModifiers = Partial<Omit<GenerationInput, "id">> & { count?: number };

export interface PaintingState {
  inputs: Record<string, GenerationInput>;
  groups: Record<string, OutputGroup>;
  images: Record<string, PaintingImage>;
  /** Picture ids in the order they arrived; the picture dialog steps through it. */
  imageOrder: string[];
  currentInputID: string;
  previousInputIDs: string[];
  lastStrength: number;
  variationsSourceImage?: string;
  /** Pictures per request. */
  count: number;
  /** When the first request of this run started; unset while the examples show. */
  latestGenerationAt?: number;
  history: { page: number; loading: boolean; done: boolean };
}

export interface PaintingActions {
  /** Makes the first input unless one exists. */
  start(input: GenerationInput): void;
  updateCurrent(patch: Partial<GenerationInput>): void;
  /** A model change also snaps the size to the nearest ratio of the model's list. */
  setModel(model: string): void;
  setCount(count: number): void;
  setStrength(strength: number): void;
  generate(modifiers?: RequestModifiers, options?: { copy?: boolean }): Promise<string[]>;
  generateFromExample(prompt: string): Promise<string[]>;
  batchGenerate(prompts: string[]): Promise<void>;
  reusePrompt(imageId: string): void;
  variations(imageId: string): Promise<string[]>;
  setInitialImageFromPicture(imageId: string): void;
  /** A picture from outside; a dropped one takes `lastStrength` like a tile does. */
  setInitialImageFile(src: string, useLastStrength?: boolean): void;
  removeInitialImage(): void;
  deleteImages(ids: string[]): void;
  upscale(imageId: string): Promise<string | undefined>;
  loadNextHistoryPage(): Promise<void>;
}

export type PaintingStore = StoreApi<PaintingState & PaintingActions>;

function failureText(error: unknown): string {
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

export function createPaintingStore(deps: PaintingDeps): PaintingStore {
  return createStore<PaintingState & PaintingActions>()((set, get) => {
    const current = () => get().inputs[get().currentInputID];
    const patchCurrent = (patch: Partial<GenerationInput>) => {
      const input = current();
      if (input) set((s) => ({ inputs: { ...s.inputs, [input.id]: { ...input, ...patch } } }));
    };
    const removeGroup = (id: string) =>
      set((s) => {
        const groups = { ...s.groups };
        delete groups[id];
        return { groups };
      });

    async function run(group: OutputGroup, frozen: GenerationInput): Promise<string[]> {
      try {
        await deps.limit();
        const request = await pluginInputOf(frozen, deps.prepareInitialImage);
        const result = await deps.plugin.createStableDiffusionImages(request, group.count);
        if (result.images.length === 0) throw new Error("the image server returned no pictures");
        const inputs: Record<string, GenerationInput> = {};
        const images: PaintingImage[] = [];
        for (const picture of result.images) {
          // The server works in multiples of 64; the picture is cut back to the size asked for.
          const own = copyInput(frozen, deps.uuid());
          const png = await deps.cropTopLeft(picture.blob, frozen.width, frozen.height);
          inputs[own.id] = own;
          images.push({ id: picture.id, inputID: own.id, created: deps.now(), src: deps.objectUrl(png), finishReason: 0 });
        }
        set((s) => {
          if (!s.groups[group.id]) return {};
          return {
            inputs: { ...s.inputs, ...inputs },
            images: { ...s.images, ...Object.fromEntries(images.map((image) => [image.id, image])) },
            imageOrder: [...s.imageOrder, ...images.map((image) => image.id)],
            groups: { ...s.groups, [group.id]: { ...group, completedAt: deps.now(), imageIDs: images.map((i) => i.id) } },
          };
        });
        return images.map((image) => image.id);
      } catch (error) {
        removeGroup(group.id);
        deps.notify(failureText(error));
        return [];
      }
    }

    return {
      inputs: {},
      groups: {},
      images: {},
      imageOrder: [],
      currentInputID: "",
      previousInputIDs: [],
      lastStrength: DEFAULT_LAST_STRENGTH,
      count: 1,
      history: { page: -1, loading: false, done: false },

      start(input) {
        if (current()) return;
        set((s) => ({ inputs: { ...s.inputs, [input.id]: input }, currentInputID: input.id }));
      },
      updateCurrent: patchCurrent,
      setModel(model) {
        const input = current();
        if (!input || input.model === model) return;
        patchCurrent({ model, ...snapSize(model, input.width, input.height) });
      },
      setCount: (count) => set({ count: Math.min(10, Math.max(1, Math.round(count))) }),
      setStrength(strength) {
        patchCurrent({ strength });
        set({ lastStrength: strength });
      },

      async generate(modifiers = {}, { copy = true } = {}) {
        const input = current();
        if (!input) return [];
        const { count, ...inputModifiers } = modifiers;
        const frozen: GenerationInput = { ...input, ...inputModifiers, id: input.id };
        const group: OutputGroup = {
          id: deps.uuid(),
          inputID: input.id,
          requestedAt: deps.now(),
          count: count ?? get().count,
          imageIDs: [],
        };
        set((s) => {
          const next: Partial<PaintingState> = {
            inputs: { ...s.inputs, [input.id]: frozen },
            groups: { ...s.groups, [group.id]: group },
            latestGenerationAt: s.latestGenerationAt ?? group.requestedAt,
          };
          if (copy) {
            const editable = copyInput(input, deps.uuid());
            next.inputs![editable.id] = editable;
            next.currentInputID = editable.id;
            next.previousInputIDs = [input.id, ...s.previousInputIDs];
          }
          return next;
        });
        return run(group, frozen);
      },

      generateFromExample(prompt) {
        patchCurrent({ prompts: [{ text: prompt, weight: 1 }, emptyNegative()] });
        return get().generate({}, { copy: false });
      },

      async batchGenerate(prompts) {
        for (const text of prompts) {
          patchCurrent({ prompts: [{ text, weight: 1 }] });
          await get().generate();
        }
      },

      reusePrompt(imageId) {
        const source = get().inputs[get().images[imageId]?.inputID];
        if (source) patchCurrent({ prompts: reusedPrompts(source.prompts) });
      },

      variations(imageId) {
        const image = get().images[imageId];
        const source = image && get().inputs[image.inputID];
        const input = current();
        if (!source || !input) return Promise.resolve([]);
        const varied: GenerationInput = {
          ...copyInput(source, input.id),
          strength: get().lastStrength,
          prompts: reusedPrompts(source.prompts),
          seed: 0,
          init: initialImage(image.src),
        };
        set((s) => ({ inputs: { ...s.inputs, [input.id]: varied }, variationsSourceImage: imageId }));
        return get().generate();
      },

      setInitialImageFromPicture(imageId) {
        const image = get().images[imageId];
        if (image) patchCurrent({ init: initialImage(image.src), strength: get().lastStrength });
      },
      setInitialImageFile: (src, useLastStrength = false) =>
        patchCurrent(useLastStrength ? { init: initialImage(src), strength: get().lastStrength } : { init: initialImage(src) }),
      removeInitialImage: () => patchCurrent({ init: null }),

      deleteImages(ids) {
        const gone = new Set(ids);
        set((s) => {
          const groups: Record<string, OutputGroup> = {};
          for (const group of Object.values(s.groups)) {
            const imageIDs = group.imageIDs.filter((id) => !gone.has(id));
            // A finished group left without pictures has nothing more to show.
            if (imageIDs.length === 0 && group.imageIDs.length > 0) continue;
            groups[group.id] = imageIDs.length === group.imageIDs.length ? group : { ...group, imageIDs, count: imageIDs.length };
          }
          const images = { ...s.images };
          for (const id of ids) delete images[id];
          return { groups, images, imageOrder: s.imageOrder.filter((id) => !gone.has(id)) };
        });
        deps.plugin.deleteStableDiffusionImages(ids).catch((error) => console.error("[Painting] delete failed", error));
      },

      async upscale(imageId) {
        const image = get().images[imageId];
        const source = image && get().inputs[image.inputID];
        if (!source) return undefined;
        const ids = await get().generate({ ...upscaleModifiers(source, image.src, upscaleFactor(UPSCALER_MODEL)), count: 1 });
        return ids[0];
      },

      async loadNextHistoryPage() {
        const { history } = get();
        if (history.loading || history.done || history.page + 1 >= MAX_HISTORY_PAGES) return;
        const page = history.page + 1;
        set({ history: { ...history, loading: true } });
        let results: PluginResult[];
        try {
          results = await deps.readHistoryPage(page);
        } catch (error) {
          console.error("[Painting] history not loaded", error);
          set({ history: { page, loading: false, done: true } });
          return;
        }
        const records = historyRecords(results, get().groups, deps);
        set((s) => ({
          inputs: { ...s.inputs, ...records.inputs },
          images: { ...s.images, ...records.images },
          imageOrder: [...s.imageOrder, ...records.order.filter((id) => !s.images[id])],
          groups: { ...s.groups, ...records.groups },
          history: { page, loading: false, done: results.length === 0 || page + 1 >= MAX_HISTORY_PAGES },
        }));
      },
    };
  });
}

/** Run groups newest first by request time, then history groups newest first by completion. */
export function orderedGroups(groups: Record<string, OutputGroup>): OutputGroup[] {
  const all = Object.values(groups);
  const run = all.filter((g) => !g.fromHistory).sort((a, b) => (b.requestedAt ?? 0) - (a.requestedAt ?? 0));
  const past = all.filter((g) => g.fromHistory).sort((a, b) => (b.completedAt ?? 0) - (a.completedAt ?? 0));
  return [...run, ...past];
}
