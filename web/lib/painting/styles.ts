import type { StylePreset } from "./types";

const PRESETS: [string, string][] = [
  ["enhance", "增强"],
  ["anime", "动漫"],
  ["photographic", "照片"],
  ["digital-art", "数字艺术"],
  ["comic-book", "美式漫画"],
  ["fantasy-art", "幻想"],
  ["analog-film", "老照片"],
  ["neon-punk", "霓虹朋克"],
  ["isometric", "等轴"],
  ["low-poly", "低面"],
  ["origami", "折纸"],
  ["line-art", "线稿"],
  ["modeling-compound", "黏土"],
  ["cinematic", "电影"],
  ["3d-model", "3D模型"],
  ["pixel-art", "像素"],
];

/** The style presets, down the left pair of columns first. Ids travel as `style`. */
export const STYLE_PRESETS: StylePreset[] = PRESETS.map(([id, label]) => ({ id, label, preview: `/presets/${id}.png` }));

export const DEFAULT_STYLE = "enhance";

export function stylePreset(id: string): StylePreset | undefined {
  return STYLE_PRESETS.find((preset) => preset.id === id);
}
