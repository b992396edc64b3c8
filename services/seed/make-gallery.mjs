#!/usr/bin/env node
// Draws the gallery's pictures (twenty categories, four each) into the object store's seed
// folder and writes their records to services/seed/gallery.json. Every picture is made here
// from simple shapes, so the set is the team's own work; no packages are needed.
// Usage: node services/seed/make-gallery.mjs
import { mkdirSync, writeFileSync, rmSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

const here = path.dirname(fileURLToPath(import.meta.url));
const out = path.join(here, "object-store", "gallery");
const W = 480, H = 360, SS = 2;

// --- a tiny painter: 2× supersampled RGBA, shapes by inside-tests --------------------------
function canvas() { return { w: W * SS, h: H * SS, px: new Float32Array(W * SS * H * SS * 4) }; }
function hex(c) { const n = parseInt(c.slice(1), 16); return [(n >> 16) & 255, (n >> 8) & 255, n & 255]; }
function blend(cv, i, rgb, a) {
  const p = cv.px, k = i * 4, inv = 1 - a;
  p[k] = p[k] * inv + rgb[0] * a; p[k + 1] = p[k + 1] * inv + rgb[1] * a; p[k + 2] = p[k + 2] * inv + rgb[2] * a;
  p[k + 3] = p[k + 3] * inv + 255 * a;
}
function shape(cv, box, inside, color, alpha = 1) {
  const rgb = hex(color);
  const x0 = Math.max(0, Math.floor(box[0] * SS)), y0 = Math.max(0, Math.floor(box[1] * SS));
  const x1 = Math.min(cv.w, Math.ceil(box[2] * SS)), y1 = Math.min(cv.h, Math.ceil(box[3] * SS));
  for (let y = y0; y < y1; y++) for (let x = x0; x < x1; x++) if (inside((x + 0.5) / SS, (y + 0.5) / SS)) blend(cv, y * cv.w + x, rgb, alpha);
}
function gradient(cv, top, bottom, transparent = false) {
  const a = hex(top), b = hex(bottom);
  for (let y = 0; y < cv.h; y++) {
    const t = y / (cv.h - 1), c = [0, 1, 2].map((i) => a[i] + (b[i] - a[i]) * t);
    for (let x = 0; x < cv.w; x++) { const k = (y * cv.w + x) * 4; cv.px.set([...c, transparent ? 0 : 255], k); }
  }
}
const circle = (cv, cx, cy, r, color, alpha) => shape(cv, [cx - r, cy - r, cx + r, cy + r], (x, y) => (x - cx) ** 2 + (y - cy) ** 2 <= r * r, color, alpha);
const ellipse = (cv, cx, cy, rx, ry, color, alpha) => shape(cv, [cx - rx, cy - ry, cx + rx, cy + ry], (x, y) => ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1, color, alpha);
const rect = (cv, x, y, w, h, color, alpha) => shape(cv, [x, y, x + w, y + h], () => true, color, alpha);
function polygon(cv, pts, color, alpha) {
  const xs = pts.map((p) => p[0]), ys = pts.map((p) => p[1]);
  shape(cv, [Math.min(...xs), Math.min(...ys), Math.max(...xs), Math.max(...ys)], (x, y) => {
    let inside = false;
    for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
      const [xi, yi] = pts[i], [xj, yj] = pts[j];
      if (yi > y !== yj > y && x < ((xj - xi) * (y - yi)) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
  }, color, alpha);
}
function heart(cv, cx, cy, s, color, alpha) {
  shape(cv, [cx - s * 1.2, cy - s * 1.1, cx + s * 1.2, cy + s * 1.3], (x, y) => {
    const u = (x - cx) / s, v = -(y - cy) / s;
    return (u * u + v * v - 1) ** 3 - u * u * v ** 3 <= 0;
  }, color, alpha);
}
const line = (cv, x1, y1, x2, y2, w, color, alpha) => {
  const dx = x2 - x1, dy = y2 - y1, len = Math.hypot(dx, dy) || 1;
  shape(cv, [Math.min(x1, x2) - w, Math.min(y1, y2) - w, Math.max(x1, x2) + w, Math.max(y1, y2) + w], (x, y) => {
    const t = Math.max(0, Math.min(1, ((x - x1) * dx + (y - y1) * dy) / (len * len)));
    return Math.hypot(x - x1 - t * dx, y - y1 - t * dy) <= w / 2;
  }, color, alpha);
};

// --- PNG encoding ----------------------------------------------------------------------
const CRC = new Int32Array(256).map((_, n) => { let c = n; for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1; return c; });
function crc(buf) { let c = -1; for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8); return (c ^ -1) >>> 0; }
function chunk(type, data) {
  const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, tail]);
}
function png(cv, scale, alpha) {
  const w = W / scale, h = H / scale, f = SS * scale, ch = alpha ? 4 : 3;
  const rows = Buffer.alloc((w * ch + 1) * h);
  for (let y = 0; y < h; y++) {
    const row = y * (w * ch + 1);
    rows[row] = 1; // "Sub": flat areas and gradients become runs of zeros
    const prev = [0, 0, 0, 0];
    for (let x = 0; x < w; x++) {
      const sum = [0, 0, 0, 0];
      for (let sy = 0; sy < f; sy++) for (let sx = 0; sx < f; sx++) {
        const k = ((y * f + sy) * cv.w + x * f + sx) * 4;
        for (let c = 0; c < 4; c++) sum[c] += cv.px[k + c];
      }
      for (let c = 0; c < ch; c++) {
        const v = Math.round(sum[c] / (f * f)) & 255;
        rows[row + 1 + x * ch + c] = (v - prev[c]) & 255;
        prev[c] = v;
      }
    }
  }
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(w); ihdr.writeUInt32BE(h, 4); ihdr[8] = 8; ihdr[9] = alpha ? 6 : 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", ihdr), chunk("IDAT", deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

// --- scenes ---------------------------------------------------------------------------
function random(seed) { let s = seed >>> 0; return () => ((s = (s * 1664525 + 1013904223) >>> 0) / 2 ** 32); }
const pick = (r, list) => list[Math.floor(r() * list.length)];

function mountains(cv, r, colors, base = 250) {
  colors.forEach((c, layer) => {
    const pts = [[0, H]];
    for (let x = 0; x <= W; x += 40) pts.push([x, base + layer * 35 - r() * 90]);
    pts.push([W, H]);
    polygon(cv, pts, c, 0.9);
  });
}
function figure(cv, r, cx, robe, hair, skin = "#f2d0b4") {
  polygon(cv, [[cx - 20, 170], [cx + 20, 170], [cx + 70, 350], [cx - 70, 350]], robe);
  polygon(cv, [[cx - 20, 175], [cx - 75, 270], [cx - 60, 280], [cx - 12, 200]], robe, 0.85);
  polygon(cv, [[cx + 20, 175], [cx + 75, 270], [cx + 60, 280], [cx + 12, 200]], robe, 0.85);
  ellipse(cv, cx, 215, 50, 10, pick(r, ["#c0392b", "#f1c40f", "#ffffff", "#2c3e50"]), 0.8);
  circle(cv, cx, 130, 40, hair);
  circle(cv, cx, 140, 32, skin);
  ellipse(cv, cx, 104, 38, 18, hair);
  circle(cv, cx - 11, 140, 3.5, "#3b2a20"); circle(cv, cx + 11, 140, 3.5, "#3b2a20");
  ellipse(cv, cx, 156, 7, 3, "#d9667a");
}
function pavilion(cv, x, y, s, roof, wall) {
  rect(cv, x - 40 * s, y - 50 * s, 80 * s, 50 * s, wall);
  polygon(cv, [[x - 75 * s, y - 45 * s], [x, y - 95 * s], [x + 75 * s, y - 45 * s], [x + 55 * s, y - 55 * s], [x - 55 * s, y - 55 * s]], roof);
  rect(cv, x - 12 * s, y - 35 * s, 24 * s, 35 * s, "#4a2c1a");
}
function stars(cv, r, n, color = "#ffffff") { for (let i = 0; i < n; i++) circle(cv, r() * W, r() * H * 0.7, 0.6 + r() * 2, color, 0.5 + r() * 0.5); }
function flower(cv, r, x, y, s, petal) {
  for (let k = 0; k < 6; k++) { const a = (k * Math.PI) / 3; ellipse(cv, x + Math.cos(a) * 14 * s, y + Math.sin(a) * 14 * s, 10 * s, 10 * s, petal, 0.9); }
  circle(cv, x, y, 8 * s, "#f6c445");
}

const SCENES = {
  ancient_bg: (cv, r) => { gradient(cv, "#f3e2c7", "#d9b38c"); circle(cv, 380, 80, 40, "#e8553a", 0.8); mountains(cv, r, ["#9a8a78", "#6f6151"]); pavilion(cv, 160 + r() * 160, 300, 1.3, "#3d2b1f", "#b5452c"); },
  love: (cv, r) => { gradient(cv, "#ffd6e0", "#ff9eb5"); for (let i = 0; i < 12; i++) heart(cv, r() * W, r() * H, 10 + r() * 20, pick(r, ["#ff4d6d", "#ffffff", "#c9184a"]), 0.6); heart(cv, 240, 190, 80, "#e63946"); },
  hanfu: (cv, r) => { gradient(cv, "#e9f1e4", "#b9d3c3"); for (let i = 0; i < 5; i++) circle(cv, r() * W, 60 + r() * 100, 14, "#f4a6b8", 0.7); figure(cv, r, 240, pick(r, ["#c0392b", "#2e86ab", "#8e44ad", "#16a085"]), "#1d1d1d"); },
  girl: (cv, r) => { gradient(cv, pick(r, ["#fde2e4", "#e2ece9", "#dfe7fd", "#fff1c1"]), "#ffffff"); for (let i = 0; i < 8; i++) flower(cv, r, r() * W, r() * H, 0.8, pick(r, ["#f4a6b8", "#b8c0ff", "#ffd6a5"])); figure(cv, r, 160 + r() * 160, pick(r, ["#ef476f", "#118ab2", "#06d6a0", "#ffd166"]), pick(r, ["#3b2a20", "#1d1d1d", "#7a4b2a"])); },
  game: (cv, r) => { gradient(cv, "#2b2d42", "#1b1c2e"); const hue = pick(r, ["#06d6a0", "#ef476f", "#ffd166"]); const sprite = ["..XXXX..", ".XXXXXX.", "XX.XX.XX", "XXXXXXXX", ".X.XX.X.", "X......X"]; sprite.forEach((row, y) => [...row].forEach((c, x) => c === "X" && rect(cv, 140 + x * 25, 90 + y * 25, 24, 24, hue))); for (let i = 0; i < 20; i++) rect(cv, r() * W, 300 + r() * 50, 6, 6, "#8d99ae"); },
  tech: (cv, r) => { gradient(cv, "#03045e", "#0077b6"); for (let i = 0; i < 18; i++) { const x = r() * W, y = r() * H; line(cv, x, y, x + (r() > 0.5 ? 80 : 0), y + (r() > 0.5 ? 0 : 80), 3, "#90e0ef", 0.8); circle(cv, x, y, 5, "#caf0f8"); } rect(cv, 190, 130, 100, 100, "#023e8a"); rect(cv, 205, 145, 70, 70, "#48cae4", 0.8); },
  food: (cv, r) => { gradient(cv, "#fff3e0", "#ffe0b2"); ellipse(cv, 240, 270, 170, 50, "#ffffff"); ellipse(cv, 240, 262, 140, 38, "#f5f5f5"); for (let i = 0; i < 7; i++) circle(cv, 150 + r() * 180, 220 + r() * 40, 22 + r() * 14, pick(r, ["#e63946", "#f4a261", "#2a9d8f", "#ffb703", "#8ac926"])); },
  ink: (cv, r) => { gradient(cv, "#f7f4ea", "#e8e3d3"); mountains(cv, r, ["#b8b8b8", "#7d7d7d", "#3f3f3f"], 230); circle(cv, 360, 90, 30, "#c1121f", 0.7); },
  anime: (cv, r) => { gradient(cv, "#cdb4db", "#a2d2ff"); circle(cv, 240, 190, 110, "#ffe5d9"); ellipse(cv, 240, 100, 125, 60, pick(r, ["#6a4c93", "#ff595e", "#1982c4"])); ellipse(cv, 195, 195, 22, 30, "#ffffff"); ellipse(cv, 285, 195, 22, 30, "#ffffff"); circle(cv, 198, 200, 14, "#3a86ff"); circle(cv, 288, 200, 14, "#3a86ff"); ellipse(cv, 240, 250, 16, 6, "#e76f51"); },
  ink_transparent: (cv, r) => { gradient(cv, "#000000", "#000000", true); for (let i = 0; i < 6; i++) line(cv, 60 + r() * 360, 60 + r() * 240, 60 + r() * 360, 60 + r() * 240, 8 + r() * 20, "#222222", 0.85); circle(cv, 240, 180, 40 + r() * 30, "#444444", 0.6); },
  aigc: (cv, r) => { gradient(cv, "#10002b", "#5a189a"); for (let i = 0; i < 30; i++) circle(cv, 240 + Math.cos(i * 0.7) * i * 5, 180 + Math.sin(i * 0.7) * i * 5, 4 + i * 0.6, pick(r, ["#e0aaff", "#c77dff", "#7b2cbf", "#ff9e00"]), 0.6); },
  color: (cv, r) => { gradient(cv, "#ffffff", "#f1f1f1"); for (let i = 0; i < 9; i++) rect(cv, (i % 3) * 160 + 10, Math.floor(i / 3) * 120 + 10, 140, 100, pick(r, ["#ff595e", "#ffca3a", "#8ac926", "#1982c4", "#6a4c93", "#f15bb5", "#00bbf9"])); },
  little: (cv, r) => { gradient(cv, "#e0fbfc", "#c2dfe3"); circle(cv, 90, 80, 35, "#fff1a8"); mountains(cv, r, ["#b5e48c", "#99d98c"], 290); for (let i = 0; i < 6; i++) flower(cv, r, 40 + r() * 400, 300 + r() * 40, 0.6, "#ffafcc"); },
  plant: (cv, r) => { gradient(cv, "#f1faee", "#d8f3dc"); line(cv, 240, 360, 240, 120, 8, "#2d6a4f"); for (let i = 0; i < 8; i++) { const y = 150 + i * 25, s = i % 2 ? 1 : -1; ellipse(cv, 240 + s * 45, y, 45, 14, pick(r, ["#52b788", "#40916c", "#74c69d"])); } flower(cv, r, 240, 110, 1.4, pick(r, ["#e63946", "#ffb703", "#b5179e"])); },
  acg: (cv, r) => { gradient(cv, "#14213d", "#3a506b"); circle(cv, 360, 90, 45, "#fef9c3"); mountains(cv, r, ["#1c2541", "#0b132b"], 280); pavilion(cv, 140, 300, 1.1, "#0b0c10", "#7f1d1d"); for (let i = 0; i < 10; i++) circle(cv, r() * W, r() * 200, 2, "#fde68a"); },
  transportation: (cv, r) => { gradient(cv, "#caf0f8", "#ade8f4"); rect(cv, 0, 280, W, 80, "#495057"); for (let x = 0; x < W; x += 60) rect(cv, x, 318, 30, 5, "#f8f9fa"); const body = pick(r, ["#d62828", "#003049", "#f77f00", "#2a9d8f"]); rect(cv, 120, 210, 240, 60, body); polygon(cv, [[170, 210], [200, 165], [300, 165], [330, 210]], body); rect(cv, 210, 175, 40, 32, "#e0fbfc"); rect(cv, 258, 175, 40, 32, "#e0fbfc"); circle(cv, 175, 275, 26, "#212529"); circle(cv, 305, 275, 26, "#212529"); },
  animal: (cv, r) => { gradient(cv, "#fefae0", "#faedcd"); const fur = pick(r, ["#f4a261", "#adb5bd", "#6c584c", "#e9c46a"]); polygon(cv, [[160, 120], [185, 50], [220, 110]], fur); polygon(cv, [[320, 120], [295, 50], [260, 110]], fur); circle(cv, 240, 180, 95, fur); circle(cv, 205, 165, 12, "#1b263b"); circle(cv, 275, 165, 12, "#1b263b"); polygon(cv, [[230, 200], [250, 200], [240, 212]], "#e5989b"); line(cv, 150, 210, 215, 205, 2, "#1b263b"); line(cv, 330, 210, 265, 205, 2, "#1b263b"); },
  ancient_avatar: (cv, r) => { gradient(cv, "#ede0d4", "#ddb892"); circle(cv, 240, 180, 150, pick(r, ["#7f5539", "#9c6644", "#b08968"]), 0.5); figure(cv, r, 240, pick(r, ["#6b705c", "#a5a58d", "#b7094c"]), "#1d1d1d"); },
  star: (cv, r) => { gradient(cv, "#03071e", "#240046"); stars(cv, r, 160); for (let i = 0; i < 40; i++) circle(cv, 60 + i * 9, 80 + Math.sin(i / 5) * 40 + i * 2, 1.5, "#ffffff", 0.8); mountains(cv, r, ["#10002b"], 320); },
  other: (cv, r) => { gradient(cv, pick(r, ["#f8edeb", "#e8e8e4", "#d8e2dc"]), "#ffffff"); for (let i = 0; i < 14; i++) { const k = r(); if (k < 0.33) circle(cv, r() * W, r() * H, 10 + r() * 40, pick(r, ["#264653", "#2a9d8f", "#e9c46a", "#f4a261", "#e76f51"]), 0.8); else if (k < 0.66) rect(cv, r() * W, r() * H, 20 + r() * 60, 20 + r() * 60, pick(r, ["#264653", "#e9c46a", "#e76f51"]), 0.7); else polygon(cv, [[r() * W, r() * H], [r() * W, r() * H], [r() * W, r() * H]], pick(r, ["#2a9d8f", "#f4a261"]), 0.7); } },
};

// Titles and keywords (Chinese and English) per category: four pictures each.
const ITEMS = {
  ancient_bg: [["亭台晚照", "古风 亭子 夕阳 pavilion sunset"], ["山间古亭", "古风 山 亭子 mountain pavilion"], ["红墙远山", "古风 红墙 远山 red wall"], ["落日楼阁", "古风 楼阁 落日 tower"]],
  love: [["满屏爱心", "爱心 红色 heart love"], ["粉色告白", "爱心 粉色 告白 pink"], ["心动时刻", "爱心 心动 heart"], ["情人节", "爱心 节日 valentine"]],
  hanfu: [["红衣汉服", "汉服 红色 古装 hanfu red"], ["蓝衣汉服", "汉服 蓝色 hanfu blue"], ["紫衣汉服", "汉服 紫色 hanfu purple"], ["青衣汉服", "汉服 青色 hanfu green"]],
  girl: [["花间少女", "美女 少女 花 girl flowers"], ["春日少女", "美女 春天 girl spring"], ["晴天少女", "美女 晴天 girl sunny"], ["微笑少女", "美女 微笑 girl smile"]],
  game: [["像素怪物", "游戏 像素 pixel monster"], ["街机角色", "游戏 街机 arcade"], ["像素小兵", "游戏 像素 sprite"], ["复古游戏", "游戏 复古 retro"]],
  tech: [["电路板", "科技 电路 circuit"], ["芯片", "科技 芯片 chip"], ["数据网络", "科技 网络 network"], ["未来科技", "科技 未来 future"]],
  food: [["水果拼盘", "美食 水果 fruit"], ["丸子餐盘", "美食 餐盘 plate"], ["缤纷甜点", "美食 甜点 dessert"], ["早餐", "美食 早餐 breakfast"]],
  ink: [["水墨山水", "水墨 山水 ink landscape"], ["远山红日", "水墨 红日 sun"], ["烟雨群山", "水墨 群山 mountains"], ["墨色层峦", "水墨 层峦 hills"]],
  anime: [["大眼少年", "漫画 动漫 anime face"], ["卡通头像", "漫画 卡通 cartoon"], ["动漫角色", "漫画 角色 character"], ["漫画表情", "漫画 表情 expression"]],
  ink_transparent: [["墨迹一", "水墨 透明 墨迹 ink stroke"], ["墨迹二", "水墨 透明 笔触 brush"], ["墨迹三", "水墨 透明 ink"], ["墨迹四", "水墨 透明 墨点 dots"]],
  aigc: [["星云漩涡", "AI绘画 漩涡 spiral"], ["紫色幻想", "AI绘画 紫色 fantasy"], ["光点螺旋", "AI绘画 螺旋 lights"], ["梦境", "AI绘画 梦境 dream"]],
  color: [["色块拼贴", "色彩 色块 color blocks"], ["彩色格子", "色彩 格子 grid"], ["撞色", "色彩 撞色 contrast"], ["调色板", "色彩 调色板 palette"]],
  little: [["山坡小花", "小清新 花 hill flowers"], ["晴空草地", "小清新 草地 meadow"], ["暖阳", "小清新 太阳 sun"], ["初夏", "小清新 夏天 summer"]],
  plant: [["红花绿叶", "植物 花 leaves flower"], ["向阳花", "植物 向日葵 sunflower"], ["紫色花", "植物 紫色 purple"], ["绿植", "植物 绿色 green plant"]],
  acg: [["月下楼阁", "CG古风 月亮 moon tower"], ["夜色古城", "CG古风 夜 night"], ["星夜阁楼", "CG古风 星 stars"], ["月光", "CG古风 月光 moonlight"]],
  transportation: [["红色汽车", "交通 汽车 红色 car red"], ["蓝色汽车", "交通 汽车 蓝色 car blue"], ["橙色汽车", "交通 汽车 橙色 car orange"], ["公路", "交通 公路 road"]],
  animal: [["橘猫", "动物 猫 cat"], ["灰猫", "动物 猫 灰色 cat grey"], ["棕猫", "动物 猫 棕色 cat brown"], ["小猫咪", "动物 小猫 kitten"]],
  ancient_avatar: [["古风头像一", "头像 古风 avatar"], ["古风头像二", "头像 古风 portrait"], ["古风头像三", "头像 古装 avatar"], ["古风头像四", "头像 人物 portrait"]],
  star: [["银河", "星空 银河 milky way"], ["夜空", "星空 夜 night sky"], ["星河山影", "星空 山 stars mountains"], ["繁星", "星空 繁星 stars"]],
  other: [["几何图形", "综合 几何 geometry"], ["抽象构成", "综合 抽象 abstract"], ["彩色碎片", "综合 碎片 shapes"], ["随想", "综合 随想 random"]],
};

rmSync(out, { recursive: true, force: true });
const records = [];
let seed = 1;
for (const [category, items] of Object.entries(ITEMS)) {
  mkdirSync(path.join(out, category), { recursive: true });
  items.forEach(([title, keywords], index) => {
    const cv = canvas();
    SCENES[category](cv, random(seed++ * 7919));
    const alpha = category === "ink_transparent";
    const name = `${category}-${index + 1}`;
    writeFileSync(path.join(out, category, `${name}.png`), png(cv, 1, alpha));
    writeFileSync(path.join(out, category, `${name}.thumb.png`), png(cv, 2, alpha));
    records.push({ id: name, category, title, keywords: keywords.split(" "), path: `gallery/${category}/${name}.png`, thumb: `gallery/${category}/${name}.thumb.png` });
  });
}
writeFileSync(path.join(here, "gallery.json"), JSON.stringify(records, null, 1) + "\n");
writeFileSync(path.join(out, "LICENSE.txt"), "These pictures are drawn by services/seed/make-gallery.mjs, the Quorvel team's own work,\nand are licensed under CC0 1.0 (public domain dedication).\n");
console.log(`gallery: ${records.length} pictures in ${Object.keys(ITEMS).length} categories`);
