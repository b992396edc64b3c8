// The editor's records and their initial values.
import type { ModelRecord, SegClick, ServerConfig } from "@/clients/inpaint";

export type { ModelRecord, ServerConfig } from "@/clients/inpaint";

/** The colour masks are drawn and shown in. */
export const MASK_COLOR = "#ffcc00bb";
export const BRUSH_COLOR = "#ffcc00";
export const DEFAULT_BRUSH_SIZE = 40;
export const MIN_BRUSH_SIZE = 3;
export const MAX_BRUSH_SIZE = 200;

export const MODEL_LAMA = "lama";
export const MODEL_LDM = "ldm";
export const MODEL_CV2 = "cv2";
export const MODEL_PAINT_BY_EXAMPLE = "Fantasy-Studio/Paint-by-Example";
export const MODEL_INSTRUCT_PIX2PIX = "timbrooks/instruct-pix2pix";
export const MODEL_POWERPAINT = "Sanster/PowerPaint-V1-stable-diffusion-inpainting";
export const MODEL_ANYTEXT = "Sanster/AnyText";
export const DEFAULT_CONTROLNET = "lllyasviel/control_v11p_sd15_canny";

export const DEFAULT_NEGATIVE_PROMPT =
  "out of frame, lowres, error, cropped, worst quality, low quality, jpeg artifacts, ugly, duplicate, morbid, mutilated, out of frame, mutation, deformed, blurry, dehydrated, bad anatomy, bad proportions, extra limbs, disfigured, gross proportions, malformed limbs, watermark, signature";

/** Plugins the editor knows, in the order of its table, with their locale keys. */
export const PLUGIN_NAMES = ["RemoveBG", "AnimeSeg", "RealESRGAN", "GFPGAN", "RestoreFormer", "InteractiveSeg"] as const;
export type PluginName = (typeof PLUGIN_NAMES)[number];

export interface Point {
  x: number;
  y: number;
}
/** A stroke: diameter and points, both in picture pixels. */
export interface Line {
  size: number;
  pts: Point[];
}
export type LineGroup = Line[];

/** A picture on the result stack or a mask: decoded for drawing, with its encoded bytes. */
export interface Render {
  width: number;
  height: number;
  image: CanvasImageSource;
  blob: Blob;
}

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export type ExtenderDirection = "x" | "y" | "xy";

export interface EditorState {
  baseBrushSize: number;
  brushSizeScale: number;
  renders: Render[];
  lineGroups: LineGroup[];
  curLineGroup: LineGroup;
  lastLineGroup: LineGroup;
  extraMasks: Render[];
  prevExtraMasks: Render[];
  temporaryMasks: Render[];
  redoRenders: Render[];
  redoLineGroups: LineGroup[];
  redoCurLines: Line[];
}

export interface InteractiveSegState {
  isInteractiveSeg: boolean;
  tmpInteractiveSegMask: Render | null;
  clicks: SegClick[];
}

export interface FileManagerState {
  sortBy: "name" | "ctime" | "mtime";
  sortOrder: "asc" | "desc";
  layout: "rows" | "masonry";
  searchText: string;
  inputDirectory: string;
  outputDirectory: string;
}

export interface Settings {
  model: ModelRecord;
  showCropper: boolean;
  showExtender: boolean;
  extenderDirection: ExtenderDirection;
  enableDownloadMask: boolean;
  enableManualInpainting: boolean;
  enableAutoExtractPrompt: boolean;
  ldmSteps: number;
  ldmSampler: "ddim" | "plms";
  zitsWireframe: boolean;
  cv2Radius: number;
  cv2Flag: "INPAINT_NS" | "INPAINT_TELEA";
  prompt: string;
  negativePrompt: string;
  seed: number;
  seedFixed: boolean;
  sdMaskBlur: number;
  sdStrength: number;
  sdSteps: number;
  sdGuidanceScale: number;
  sdSampler: string;
  sdMatchHistograms: boolean;
  sdScale: number;
  p2pImageGuidanceScale: number;
  enableControlnet: boolean;
  controlnetMethod: string;
  controlnetConditioningScale: number;
  enableBrushNet: boolean;
  brushnetMethod: string;
  brushnetConditioningScale: number;
  enableLCMLora: boolean;
  enablePowerPaintV2: boolean;
  powerpaintTask: string;
  adjustMaskKernelSize: number;
}

export function initialModel(): ModelRecord {
  return {
    name: MODEL_LAMA,
    path: MODEL_LAMA,
    model_type: "inpaint",
    support_controlnet: false,
    support_brushnet: false,
    support_strength: false,
    support_outpainting: false,
    support_powerpaint_v2: false,
    support_lcm_lora: false,
    is_single_file_diffusers: false,
    need_prompt: false,
    controlnets: [],
    brushnets: [],
  };
}

export function initialServerConfig(): ServerConfig {
  return {
    plugins: [],
    modelInfos: [],
    removeBGModel: "briaai/RMBG-1.4",
    removeBGModels: [],
    realesrganModel: "realesr-general-x4v3",
    realesrganModels: [],
    interactiveSegModel: "vit_b",
    interactiveSegModels: [],
    enableFileManager: false,
    enableAutoSaving: false,
    enableControlnet: false,
    controlnetMethod: DEFAULT_CONTROLNET,
    disableModelSwitch: false,
    isDesktop: false,
    samplers: ["DPM++ 2M SDE Karras"],
  };
}

export function initialSettings(): Settings {
  return {
    model: initialModel(),
    showCropper: false,
    showExtender: false,
    extenderDirection: "xy",
    enableDownloadMask: false,
    enableManualInpainting: false,
    enableAutoExtractPrompt: true,
    ldmSteps: 30,
    ldmSampler: "ddim",
    zitsWireframe: true,
    cv2Radius: 5,
    cv2Flag: "INPAINT_NS",
    prompt: "",
    negativePrompt: DEFAULT_NEGATIVE_PROMPT,
    seed: 42,
    seedFixed: false,
    sdMaskBlur: 12,
    sdStrength: 1,
    sdSteps: 50,
    sdGuidanceScale: 7.5,
    sdSampler: "DPM++ 2M",
    sdMatchHistograms: false,
    sdScale: 1,
    p2pImageGuidanceScale: 1.5,
    enableControlnet: false,
    controlnetMethod: DEFAULT_CONTROLNET,
    controlnetConditioningScale: 0.4,
    enableBrushNet: false,
    brushnetMethod: "random_mask",
    brushnetConditioningScale: 1,
    enableLCMLora: false,
    enablePowerPaintV2: false,
    powerpaintTask: "text-guided",
    adjustMaskKernelSize: 12,
  };
}

export function initialEditorState(): EditorState {
  return {
    baseBrushSize: DEFAULT_BRUSH_SIZE,
    brushSizeScale: 1,
    renders: [],
    lineGroups: [],
    curLineGroup: [],
    lastLineGroup: [],
    extraMasks: [],
    prevExtraMasks: [],
    temporaryMasks: [],
    redoRenders: [],
    redoLineGroups: [],
    redoCurLines: [],
  };
}

export function initialInteractiveSegState(): InteractiveSegState {
  return { isInteractiveSeg: false, tmpInteractiveSegMask: null, clicks: [] };
}

export function initialFileManagerState(): FileManagerState {
  return { sortBy: "ctime", sortOrder: "desc", layout: "masonry", searchText: "", inputDirectory: "", outputDirectory: "" };
}

export function initialCropperState(): Rect {
  return { x: 0, y: 0, width: 512, height: 512 };
}
