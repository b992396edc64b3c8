// The editor's pure rules: undo and redo of strokes and results, the brush size, the extend
// presets and the extensions that exclude each other. The store applies them.
import {
  MAX_BRUSH_SIZE,
  MIN_BRUSH_SIZE,
  type EditorState,
  type ExtenderDirection,
  type ModelRecord,
  type Rect,
  type Settings,
} from "./defaults";

/** A diffusion model (anything but a classic eraser model). */
export function isDiffusion(model: ModelRecord): boolean {
  return model.model_type !== "inpaint";
}

export function isManualMode(settings: Settings): boolean {
  return settings.enableManualInpainting || isDiffusion(settings.model);
}

export function brushSizeScale(width: number, height: number): number {
  return Math.max(Math.min(width, height), 512) / 512;
}

export function increasedBrushSize(size: number): number {
  return Math.min(size + 10, MAX_BRUSH_SIZE);
}

export function decreasedBrushSize(size: number): number {
  return Math.max(size > 10 ? size - 10 : size - 3, MIN_BRUSH_SIZE);
}

export function clampBrushSize(size: number): number {
  return Math.min(Math.max(Math.round(size), MIN_BRUSH_SIZE), MAX_BRUSH_SIZE);
}

type History = Pick<
  EditorState,
  "renders" | "lineGroups" | "curLineGroup" | "lastLineGroup" | "redoRenders" | "redoLineGroups" | "redoCurLines"
>;

export function undone(s: History, manual: boolean): Partial<EditorState> {
  if (manual && s.curLineGroup.length > 0) {
    return {
      curLineGroup: s.curLineGroup.slice(0, -1),
      redoCurLines: [...s.redoCurLines, s.curLineGroup[s.curLineGroup.length - 1]],
      lastLineGroup: [],
    };
  }
  if (s.renders.length > 0 && s.lineGroups.length > 0) {
    return {
      renders: s.renders.slice(0, -1),
      lineGroups: s.lineGroups.slice(0, -1),
      redoRenders: [...s.redoRenders, s.renders[s.renders.length - 1]],
      redoLineGroups: [...s.redoLineGroups, s.lineGroups[s.lineGroups.length - 1]],
      redoCurLines: [],
      curLineGroup: [],
    };
  }
  return {};
}

export function redone(s: History, manual: boolean): Partial<EditorState> {
  if (manual && s.redoCurLines.length > 0) {
    return {
      curLineGroup: [...s.curLineGroup, s.redoCurLines[s.redoCurLines.length - 1]],
      redoCurLines: s.redoCurLines.slice(0, -1),
    };
  }
  if (s.redoRenders.length > 0 && s.redoLineGroups.length > 0) {
    return {
      renders: [...s.renders, s.redoRenders[s.redoRenders.length - 1]],
      lineGroups: [...s.lineGroups, s.redoLineGroups[s.redoLineGroups.length - 1]],
      redoRenders: s.redoRenders.slice(0, -1),
      redoLineGroups: s.redoLineGroups.slice(0, -1),
      curLineGroup: [],
    };
  }
  return {};
}

export function isUndoDisabled(s: History, manual: boolean): boolean {
  if (s.renders.length > 0) return false;
  return manual ? s.curLineGroup.length === 0 : true;
}

export function isRedoDisabled(s: History, manual: boolean): boolean {
  if (s.redoRenders.length > 0) return false;
  return manual ? s.redoCurLines.length === 0 : true;
}

/** The extend rectangle of a preset: the picture widened by `factor` on the chosen axes, centred. */
export function extenderPreset(direction: ExtenderDirection, factor: number, width: number, height: number): Rect {
  const rect: Rect = { x: 0, y: 0, width, height };
  if (direction === "x" || direction === "xy") {
    rect.x = -Math.ceil((width * (factor - 1)) / 2);
    rect.width = Math.ceil(width * factor);
  }
  if (direction === "y" || direction === "xy") {
    rect.y = -Math.ceil((height * (factor - 1)) / 2);
    rect.height = Math.ceil(height * factor);
  }
  return rect;
}

export type Extension = "powerpaint" | "brushnet" | "controlnet" | "lcm";

const EXCLUDES: Record<Extension, (keyof Settings)[]> = {
  powerpaint: ["enableBrushNet", "enableControlnet", "enableLCMLora"],
  brushnet: ["enablePowerPaintV2", "enableControlnet", "enableLCMLora"],
  controlnet: ["enablePowerPaintV2", "enableBrushNet"],
  lcm: ["enablePowerPaintV2", "enableBrushNet"],
};
const FIELD: Record<Extension, keyof Settings> = {
  powerpaint: "enablePowerPaintV2",
  brushnet: "enableBrushNet",
  controlnet: "enableControlnet",
  lcm: "enableLCMLora",
};

/** Switching one extension on switches those that exclude it off; switching off touches nothing else. */
export function switchedExtension(extension: Extension, on: boolean): Partial<Settings> {
  const change: Partial<Settings> = { [FIELD[extension]]: on };
  if (on) for (const field of EXCLUDES[extension]) Object.assign(change, { [field]: false });
  return change;
}
