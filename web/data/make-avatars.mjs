#!/usr/bin/env node
// Draws the published agents' avatars into the local object store's seed folder:
// a gradient disc in the colours of the agent's category with one character on it.
// Usage: node web/data/make-avatars.mjs [output folder]
// Needs ImageMagick's `convert` and the Noto Sans CJK font (Debian fonts-noto-cjk).
import { execFileSync } from "node:child_process";
import { readFileSync, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const agents = JSON.parse(readFileSync(path.join(here, "agents.json"), "utf8"));
const glyphs = JSON.parse(readFileSync(path.join(here, "avatar-glyphs.json"), "utf8"));
const objectStore = process.argv[2] ?? path.join(here, "../../services/seed/object-store");

const SIZE = 160;
const FONT = "Noto-Sans-CJK-SC-Bold";

// Two gradient stops per category; neighbours in a category differ by a small hue turn
// so that a grid of cards never shows two identical discs side by side.
const PALETTES = {
  chosen: ["#F7971E", "#E8505B"],
  fun: ["#F857A6", "#A450E8"],
  work: ["#2B5876", "#4E9AC7"],
  draft: ["#8E54E9", "#4776E6"],
  life: ["#11998E", "#38C172"],
  emotion: ["#EE6E9F", "#F6A26B"],
  study: ["#3A7BD5", "#00B4DB"],
  tech: ["#475569", "#8FA3BF"],
};
const HUE_STEPS = [100, 96, 104, 92, 108];

function drawAvatar(agent, indexInCategory, file) {
  const glyph = glyphs[agent.name];
  if (!glyph) throw new Error(`no avatar character for "${agent.name}" in avatar-glyphs.json`);
  const [from, to] = PALETTES[agent.category] ?? PALETTES.chosen;
  const r = SIZE / 2;
  const hue = HUE_STEPS[indexInCategory % HUE_STEPS.length];
  // Three-letter marks such as "SQL" need a smaller size to stay inside the disc.
  const scale = [...glyph].length >= 3 ? 0.33 : 0.47;
  execFileSync("convert", [
    "-size", `${SIZE}x${SIZE}`, "-define", "gradient:angle=135", `gradient:${from}-${to}`, "-alpha", "set",
    "-modulate", `100,100,${hue}`,
    "(", "-size", `${SIZE}x${SIZE}`, "xc:none", "-fill", "white", "-draw", `circle ${r},${r} ${r},1`, ")",
    "-compose", "DstIn", "-composite", "-compose", "Over",
    "-font", FONT, "-pointsize", String(Math.round(SIZE * scale)), "-gravity", "center",
    "-fill", "#00000030", "-annotate", `+1+${SIZE / 40 + 2}`, glyph,
    "-fill", "white", "-annotate", `+0+${SIZE / 40}`, glyph,
    // A palette with per-entry alpha keeps the disc's anti-aliased rim at a third of the size.
    "-strip", "-colors", "250", "-type", "PaletteAlpha", `PNG:${file}`,
  ]);
}

const seen = new Map();
for (const agent of agents) {
  const index = seen.get(agent.category) ?? 0;
  seen.set(agent.category, index + 1);
  const file = path.join(objectStore, agent.avatar);
  mkdirSync(path.dirname(file), { recursive: true });
  drawAvatar(agent, index, file);
}
console.log(`${agents.length} avatars written under ${objectStore}`);
