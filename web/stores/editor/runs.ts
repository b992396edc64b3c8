// The editor's requests: opening a picture, inpainting runs (previous-mask runs included),
// plugin and segmentation runs, mask adjustment and saving.
import Locale from "@/locales";
import * as client from "@/clients/inpaint";
import type { MaskOperation, SegClick } from "@/clients/inpaint";
import { initialCropperState, initialEditorState, initialInteractiveSegState, MASK_COLOR, type LineGroup, type Render } from "./defaults";
import type { EditorDeps } from "./deps";
import { inpaintBody, nameWithSuffix } from "./body";
import type { EditorRuns, EditorStore } from "./types";

export type { EditorRuns } from "./types";

type Set = (partial: Partial<EditorStore> | ((s: EditorStore) => Partial<EditorStore>)) => void;
type Get = () => EditorStore;

function message(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function editorRuns(set: Set, get: Get, deps: EditorDeps): EditorRuns {
  const base = deps.inpaintBaseUrl;
  const editor = (fields: Partial<EditorStore["editorState"]>) => set((s) => ({ editorState: { ...s.editorState, ...fields } }));
  const fail = (text: string, title?: string) => get().notify(text, { destructive: true, title });

  const fileOf = (render: Render | undefined): File | null => {
    const opened = get().file;
    if (!opened) return null;
    if (!render) return opened;
    return new File([render.blob], opened.name, { type: opened.type });
  };

  const drawMask = (masks: Render[], lines: LineGroup, color = MASK_COLOR, jpeg = false) =>
    deps.media.drawMask(get().imageWidth, get().imageHeight, masks, lines, color, jpeg);

  const addResult = async (blob: Blob, lines: LineGroup) => {
    const render = await deps.media.load(blob);
    const s = get().editorState;
    get().setImageSize(render.width, render.height);
    editor({ renders: [...s.renders, render], lineGroups: [...s.lineGroups, lines] });
  };

  return {
    async setFile(file) {
      if (get().settings.enableAutoExtractPrompt) {
        try {
          const info = await client.fetchGenInfo(base, file);
          if (info.prompt) get().updateSettings({ prompt: info.prompt });
          if (info.negative_prompt) get().updateSettings({ negativePrompt: info.negative_prompt });
        } catch (error) {
          fail(message(error));
        }
      }
      set({
        file,
        original: null,
        interactiveSegState: initialInteractiveSegState(),
        editorState: initialEditorState(),
        cropperState: initialCropperState(),
      });
      try {
        const original = await deps.media.load(file);
        if (get().file !== file) return;
        set({ original });
        get().setImageSize(original.width, original.height);
      } catch (error) {
        fail(message(error));
      }
    },

    async loadServerState() {
      // Each answer is optional: without it the initial or persisted values stay.
      try {
        get().setServerConfig(await client.fetchServerConfig(base));
      } catch {
        /* no plugins, initial samplers */
      }
      try {
        get().updateSettings({ model: await client.fetchCurrentModel(base) });
      } catch {
        /* the persisted model stays */
      }
    },

    getCurrentTargetFile: () => fileOf(get().editorState.renders.at(-1)),

    async runInpainting() {
      const s = get();
      const { settings, editorState: e } = s;
      if (s.isInpainting || !s.file) return;
      const ex = s.extenderState;
      const extenderIsPicture = ex.x === 0 && ex.y === 0 && ex.width === s.imageWidth && ex.height === s.imageHeight;
      if (settings.model.support_outpainting && settings.showExtender && extenderIsPicture) return;

      const previousMaskRun = e.curLineGroup.length === 0 && e.extraMasks.length === 0 && !settings.showExtender;
      const lines = previousMaskRun ? e.lastLineGroup : e.curLineGroup;
      const masks = previousMaskRun ? e.prevExtraMasks : e.extraMasks;
      if (lines.length === 0 && masks.length === 0 && !settings.showExtender) {
        fail("Please draw mask on picture");
        return;
      }
      set({ isInpainting: true });
      try {
        const target = previousMaskRun
          ? e.renders.length >= 2
            ? fileOf(e.renders[e.renders.length - 2])
            : s.file
          : fileOf(e.renders.at(-1));
        const maskBlob = await drawMask(masks, lines);
        if (previousMaskRun) editor({ temporaryMasks: [await deps.media.load(maskBlob)] });
        const example = s.paintByExampleFile ? await deps.media.dataUrl(s.paintByExampleFile) : null;
        const body = inpaintBody(
          settings,
          s.cropperState,
          s.extenderState,
          await deps.media.dataUrl(target!),
          await deps.media.dataUrl(maskBlob),
          example,
        );
        const { blob, seed } = await client.inpaint(base, body);
        if (seed !== null) get().setSeed(seed);
        await addResult(blob, lines);
        editor({ lastLineGroup: lines, prevExtraMasks: masks, curLineGroup: [], extraMasks: [] });
      } catch (error) {
        fail(`Something went wrong: ${message(error)}`);
      } finally {
        editor({ redoRenders: [], redoLineGroups: [], redoCurLines: [], temporaryMasks: [] });
        set({ isInpainting: false });
      }
    },

    async runRenderablePlugin(toMask, name) {
      const target = get().getCurrentTargetFile();
      if (!target) return;
      set({ isPluginRunning: true, runningPlugin: name });
      const start = deps.now();
      try {
        const image = await deps.media.dataUrl(target);
        if (toMask) {
          const mask = await deps.media.load(await client.runPluginGenMask(base, name, image, []));
          editor({ extraMasks: [...get().editorState.extraMasks, mask] });
        } else {
          await addResult(await client.runPluginGenImage(base, name, image), []);
        }
        get().notify(`Run ${name} successfully in ${(deps.now() - start) / 1000}s`);
      } catch (error) {
        fail(message(error));
      } finally {
        set({ isPluginRunning: false, runningPlugin: null });
      }
    },

    async runInteractiveSeg(clicks) {
      const target = get().getCurrentTargetFile();
      if (!target) return;
      set({ isPluginRunning: true, runningPlugin: "InteractiveSeg" });
      try {
        const blob = await client.runPluginGenMask(base, "InteractiveSeg", await deps.media.dataUrl(target), clicks);
        const mask = await deps.media.load(blob);
        if (get().interactiveSegState.isInteractiveSeg) get().updateInteractiveSegState({ tmpInteractiveSegMask: mask });
      } catch (error) {
        fail(message(error));
      } finally {
        set({ isPluginRunning: false, runningPlugin: null });
      }
    },

    async showPrevMask() {
      const { editorState: e, settings } = get();
      if (settings.showExtender || e.curLineGroup.length > 0 || e.extraMasks.length > 0) return;
      if (e.lastLineGroup.length === 0 && e.prevExtraMasks.length === 0) return;
      const mask = await deps.media.load(await drawMask(e.prevExtraMasks, e.lastLineGroup));
      editor({ temporaryMasks: [...get().editorState.temporaryMasks, mask] });
    },

    hidePrevMask: () => editor({ temporaryMasks: [] }),

    async adjustMask(operate) {
      const e = get().editorState;
      if (e.curLineGroup.length === 0 && e.extraMasks.length === 0) return;
      set({ isAdjustingMask: true });
      try {
        const mask = await deps.media.dataUrl(await drawMask(e.extraMasks, e.curLineGroup));
        const blob = await client.adjustMask(base, mask, operate, get().settings.adjustMaskKernelSize);
        editor({ extraMasks: [await deps.media.load(blob)], curLineGroup: [] });
      } catch (error) {
        fail(message(error));
      } finally {
        set({ isAdjustingMask: false });
      }
    },

    async saveResult() {
      const { file, editorState: e, serverConfig, settings } = get();
      const last = e.renders.at(-1);
      if (!file || !last) return;
      const result = fileOf(last)!;
      if (serverConfig.enableAutoSaving) {
        try {
          await client.saveImage(base, result);
        } catch (error) {
          fail(`Something went wrong: ${message(error)}`, "Uh oh! Something went wrong.");
          return;
        }
        // The object store keeps pictures per account; without one the local copy is the save.
        // The save itself stands either way, but a copy that did not reach the account is said.
        const uploaded = !deps.canUpload() || (await deps.upload(result).catch(() => undefined)) !== undefined;
        if (uploaded) get().notify("Save image success");
        else fail(Locale.Inpaint.Editor.SavedNotUploaded);
        return;
      }
      deps.media.download(last.blob, nameWithSuffix(file.name, "_cleanup"));
      if (settings.enableDownloadMask) {
        const mask = await drawMask([], e.lineGroups.flat(), "#ffffff", true);
        deps.media.download(mask, nameWithSuffix(file.name, "_mask", ".jpg"));
      }
    },
  };
}
