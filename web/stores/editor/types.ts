// The image editor store's shape: its data, the operations on it and the runs against the
// inpainting service. Kept apart from the store and the runs so that both can name it.
import type { MaskOperation, SegClick, ServerConfig } from "@/clients/inpaint";
import type {
  EditorState,
  ExtenderDirection,
  FileManagerState,
  InteractiveSegState,
  Point,
  Rect,
  Render,
  Settings,
} from "./defaults";
import type { Notification } from "./deps";

export interface EditorRuns {
  setFile(file: File): Promise<void>;
  loadServerState(): Promise<void>;
  getCurrentTargetFile(): File | null;
  runInpainting(): Promise<void>;
  runRenderablePlugin(toMask: boolean, name: string, options?: { upscale: number }): Promise<void>;
  runInteractiveSeg(clicks: SegClick[]): Promise<void>;
  showPrevMask(): Promise<void>;
  hidePrevMask(): void;
  adjustMask(operate: MaskOperation): Promise<void>;
  saveResult(): Promise<void>;
}

export interface EditorData {
  file: File | null;
  /** The opened picture, decoded. */
  original: Render | null;
  paintByExampleFile: File | null;
  imageWidth: number;
  imageHeight: number;
  isInpainting: boolean;
  isPluginRunning: boolean;
  /** The plugin whose run is under way, for its spinner. */
  runningPlugin: string | null;
  isAdjustingMask: boolean;
  disableShortCuts: boolean;
  windowSize: { height: number; width: number };
  editorState: EditorState;
  interactiveSegState: InteractiveSegState;
  cropperState: Rect;
  extenderState: Rect;
  isCropperExtenderResizing: boolean;
  fileManagerState: FileManagerState;
  serverConfig: ServerConfig;
  settings: Settings;
  notification: Notification | null;
}

export interface EditorOperations extends EditorRuns {
  setServerConfig(config: ServerConfig): void;
  updateSettings(fields: Partial<Settings>): void;
  updateEditorState(fields: Partial<EditorState>): void;
  updateAppState(fields: Partial<EditorData>): void;
  updateFileManagerState(fields: Partial<FileManagerState>): void;
  setImageSize(width: number, height: number): void;
  getBrushSize(): number;
  setBaseBrushSize(size: number): void;
  decreaseBaseBrushSize(): void;
  increaseBaseBrushSize(): void;
  handleCanvasMouseDown(point: Point): void;
  handleCanvasMouseMove(point: Point): void;
  undo(): void;
  redo(): void;
  undoDisabled(): boolean;
  redoDisabled(): boolean;
  resetRedoState(): void;
  runMannually(): boolean;
  getIsProcessing(): boolean;
  isSD(): boolean;
  clearMask(): void;
  updateInteractiveSegState(fields: Partial<InteractiveSegState>): void;
  resetInteractiveSegState(): void;
  handleInteractiveSegAccept(): void;
  addInteractiveSegClick(point: Point, positive: boolean): Promise<void>;
  updateEnablePowerPaintV2(on: boolean): void;
  updateEnableBrushNet(on: boolean): void;
  updateEnableControlnet(on: boolean): void;
  updateLCMLora(on: boolean): void;
  setCropperX(x: number): void;
  setCropperY(y: number): void;
  setCropperWidth(width: number): void;
  setCropperHeight(height: number): void;
  setExtenderX(x: number): void;
  setExtenderY(y: number): void;
  setExtenderWidth(width: number): void;
  setExtenderHeight(height: number): void;
  setIsCropperExtenderResizing(on: boolean): void;
  updateExtenderDirection(direction: ExtenderDirection): void;
  updateExtenderByBuiltIn(direction: ExtenderDirection, factor: number): void;
  resetExtender(width: number, height: number): void;
  setSeed(seed: number): void;
  notify(description: string, options?: { title?: string; destructive?: boolean }): void;
  dismissNotification(): void;
}

export type EditorStore = EditorData & EditorOperations;
