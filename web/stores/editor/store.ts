// The image editor's store: the picture, strokes, masks, results with undo and redo, the
// service's configuration and the persisted settings ("ZUSTAND_STATE", version 2).
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import type { SegClick, ServerConfig } from "@/clients/inpaint";
import { LocalKey } from "../keys";
import {
  initialCropperState,
  initialEditorState,
  initialFileManagerState,
  initialInteractiveSegState,
  initialServerConfig,
  initialSettings,
  type EditorState,
  type ExtenderDirection,
  type FileManagerState,
  type InteractiveSegState,
  type Point,
  type Rect,
  type Render,
  type Settings,
} from "./defaults";
import type { EditorDeps, Notification } from "./deps";
import {
  brushSizeScale,
  clampBrushSize,
  decreasedBrushSize,
  extenderPreset,
  increasedBrushSize,
  isDiffusion,
  isManualMode,
  isRedoDisabled,
  isUndoDisabled,
  redone,
  switchedExtension,
  undone,
} from "./history";
import { editorRuns } from "./runs";
import type { EditorData, EditorOperations, EditorRuns, EditorStore } from "./types";

export type { EditorData, EditorOperations, EditorRuns, EditorStore } from "./types";


function initialData(): EditorData {
  return {
    file: null,
    original: null,
    paintByExampleFile: null,
    imageWidth: 0,
    imageHeight: 0,
    isInpainting: false,
    isPluginRunning: false,
    runningPlugin: null,
    isAdjustingMask: false,
    disableShortCuts: false,
    windowSize: { height: 600, width: 800 },
    editorState: initialEditorState(),
    interactiveSegState: initialInteractiveSegState(),
    cropperState: initialCropperState(),
    extenderState: { x: 0, y: 0, width: 512, height: 512 },
    isCropperExtenderResizing: false,
    fileManagerState: initialFileManagerState(),
    serverConfig: initialServerConfig(),
    settings: initialSettings(),
    notification: null,
  };
}

type Set = (partial: Partial<EditorStore> | ((s: EditorStore) => Partial<EditorStore>)) => void;
type Get = () => EditorStore;

function operations(set: Set, get: Get, deps: EditorDeps): EditorOperations {
  const editor = (fields: Partial<EditorState>) => set((s) => ({ editorState: { ...s.editorState, ...fields } }));
  const settings = (fields: Partial<Settings>) => set((s) => ({ settings: { ...s.settings, ...fields } }));
  const cropper = (fields: Partial<Rect>) => set((s) => ({ cropperState: { ...s.cropperState, ...fields } }));
  const extender = (fields: Partial<Rect>) => set((s) => ({ extenderState: { ...s.extenderState, ...fields } }));
  let notificationId = 0;
  const own: Omit<EditorOperations, keyof EditorRuns> = {
    setServerConfig(config) {
      set({ serverConfig: config });
      settings({ enableControlnet: config.enableControlnet, controlnetMethod: config.controlnetMethod });
    },
    updateSettings: settings,
    updateEditorState: editor,
    updateAppState: (fields) => set(fields),
    updateFileManagerState: (fields) => set((s) => ({ fileManagerState: { ...s.fileManagerState, ...fields } })),
    setImageSize(width, height) {
      set({ imageWidth: width, imageHeight: height, extenderState: { x: 0, y: 0, width, height } });
      editor({ brushSizeScale: brushSizeScale(width, height) });
    },
    getBrushSize: () => get().editorState.baseBrushSize * get().editorState.brushSizeScale,
    setBaseBrushSize: (size) => editor({ baseBrushSize: clampBrushSize(size) }),
    decreaseBaseBrushSize: () => editor({ baseBrushSize: decreasedBrushSize(get().editorState.baseBrushSize) }),
    increaseBaseBrushSize: () => editor({ baseBrushSize: increasedBrushSize(get().editorState.baseBrushSize) }),
    handleCanvasMouseDown(point) {
      const line = { size: get().getBrushSize(), pts: [point] };
      editor({ curLineGroup: get().runMannually() ? [...get().editorState.curLineGroup, line] : [line] });
    },
    handleCanvasMouseMove(point) {
      const group = get().editorState.curLineGroup;
      if (group.length === 0) return;
      const last = group[group.length - 1];
      editor({ curLineGroup: [...group.slice(0, -1), { ...last, pts: [...last.pts, point] }] });
    },
    undo: () => editor(undone(get().editorState, get().runMannually())),
    redo: () => editor(redone(get().editorState, get().runMannually())),
    undoDisabled: () => isUndoDisabled(get().editorState, get().runMannually()),
    redoDisabled: () => isRedoDisabled(get().editorState, get().runMannually()),
    resetRedoState: () => editor({ redoRenders: [], redoLineGroups: [], redoCurLines: [] }),
    runMannually: () => isManualMode(get().settings),
    getIsProcessing: () => get().isInpainting || get().isPluginRunning || get().isAdjustingMask,
    isSD: () => isDiffusion(get().settings.model),
    clearMask: () => editor({ extraMasks: [], curLineGroup: [] }),
    updateInteractiveSegState: (fields) => set((s) => ({ interactiveSegState: { ...s.interactiveSegState, ...fields } })),
    resetInteractiveSegState: () => set({ interactiveSegState: initialInteractiveSegState() }),
    handleInteractiveSegAccept() {
      const mask = get().interactiveSegState.tmpInteractiveSegMask;
      if (mask) editor({ extraMasks: [...get().editorState.extraMasks, mask] });
      set({ interactiveSegState: initialInteractiveSegState() });
    },
    async addInteractiveSegClick(point, positive) {
      const clicks: SegClick[] = [...get().interactiveSegState.clicks];
      clicks.push([Math.round(point.x), Math.round(point.y), positive ? 1 : 0, clicks.length]);
      get().updateInteractiveSegState({ clicks });
      await get().runInteractiveSeg(clicks);
    },
    updateEnablePowerPaintV2: (on) => settings(switchedExtension("powerpaint", on)),
    updateEnableBrushNet: (on) => settings(switchedExtension("brushnet", on)),
    updateEnableControlnet: (on) => settings(switchedExtension("controlnet", on)),
    updateLCMLora: (on) => settings(switchedExtension("lcm", on)),
    setCropperX: (x) => cropper({ x }),
    setCropperY: (y) => cropper({ y }),
    setCropperWidth: (width) => cropper({ width }),
    setCropperHeight: (height) => cropper({ height }),
    setExtenderX: (x) => extender({ x }),
    setExtenderY: (y) => extender({ y }),
    setExtenderWidth: (width) => extender({ width }),
    setExtenderHeight: (height) => extender({ height }),
    setIsCropperExtenderResizing: (on) => set({ isCropperExtenderResizing: on }),
    updateExtenderDirection(direction) {
      settings({ extenderDirection: direction });
      set({ extenderState: extenderPreset(direction, 1.5, get().imageWidth, get().imageHeight) });
    },
    updateExtenderByBuiltIn(direction, factor) {
      set({ extenderState: extenderPreset(direction, factor, get().imageWidth, get().imageHeight) });
    },
    resetExtender: (width, height) => set({ extenderState: { x: 0, y: 0, width, height } }),
    setSeed: (seed) => settings({ seed }),
    notify(description, options) {
      notificationId += 1;
      set({
        notification: {
          id: notificationId,
          title: options?.title,
          description,
          variant: options?.destructive ? "destructive" : "default",
        },
      });
    },
    dismissNotification: () => set({ notification: null }),
  };
  return { ...own, ...editorRuns(set, get, deps) };
}

/** A store; `persisted` keeps the settings and list settings in local storage. */
export function createEditorStore(deps: EditorDeps, persisted = false) {
  const maker = (set: Set, get: Get): EditorStore => ({ ...initialData(), ...operations(set, get, deps) });
  if (!persisted) return create<EditorStore>()(maker);
  return create<EditorStore>()(
    persist(maker, {
      name: LocalKey.ImageEditor,
      version: 2,
      storage: createJSONStorage(() => localStorage),
      partialize: (s) => ({ fileManagerState: s.fileManagerState, settings: s.settings }),
      // Fields added since a state was stored take their initial values.
      merge: (stored, current) => {
        const s = (stored ?? {}) as Partial<Pick<EditorData, "fileManagerState" | "settings">>;
        return {
          ...current,
          fileManagerState: { ...current.fileManagerState, ...s.fileManagerState },
          settings: { ...current.settings, ...s.settings, model: { ...current.settings.model, ...s.settings?.model } },
        };
      },
      migrate: (stored) => stored as EditorStore,
    }),
  );
}

export { initialData as initialEditorData };
