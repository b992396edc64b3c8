import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { EXAMPLES } from "@/lib/painting/examples";
import { STYLE_PRESETS } from "@/lib/painting/styles";

// The painting screen's prompt content, checked as the screen reads it.
const read = (file: string): unknown => JSON.parse(readFileSync(path.resolve(__dirname, file), "utf8"));

// Category → [sub-category, number of tags], in the order the tag dialog shows them.
const LAYOUT: [string, [string, number][]][] = [
  ["起手式", [["起手", 25], ["构图视角", 27], ["画风", 18], ["构图风格", 24], ["光影", 22]]],
  ["人物", [["人设", 31], ["性别/年龄", 11], ["胸部", 9], ["脸型", 11], ["鼻子", 9], ["嘴巴", 8], ["皮肤", 9], ["体型", 10], ["眉毛", 10]]],
  ["服饰", [["日常服装", 61], ["袜子鞋子", 47], ["佩饰道具", 39], ["制服COS", 44], ["传统服饰", 47], ["运动泳装", 21]]],
  ["发型", [["头发颜色", 12], ["头发长度", 7], ["马尾", 8], ["辫子", 16], ["刘海", 9], ["其他发型", 36]]],
  ["动作", [["热门动作", 16], ["手部动作", 40], ["腿部动作", 29], ["多人动作", 20], ["常见动作", 50], ["眼部动作", 17]]],
  ["表情", [["眼睛相关", 21], ["瞳孔", 25], ["嘴部表情", 27], ["正面的表情", 19], ["其他表情", 24], ["负面情绪表情", 56]]],
  ["动物装饰", [["翅膀", 13], ["尾巴", 14], ["耳朵", 26], ["角", 7]]],
  ["场景道具", [["自然环境", 37], ["室外场景", 31], ["城市风景", 19], ["建筑", 17], ["室内环境及装饰", 37], ["简单背景", 23]]],
  ["魔法", [["艺术风格", 27], ["艺术类型", 17], ["艺术派系", 8], ["魔法1.0", 47], ["魔法1.5", 19]]],
  ["颜色", [["颜色综合", 31], ["红色类", 26], ["黄色类", 25], ["绿色类", 27], ["青色类", 22], ["蓝色类", 23], ["紫色类", 23], ["灰色类", 27], ["白色类", 19]]],
  ["套装", [["Muggle", 100], ["Muggle奇装异服", 88]]],
  ["新服饰", [
    ["上装", 21], ["下装", 21], ["泳装", 12], ["运动装", 20], ["内衣", 21], ["配饰", 21], ["鞋类", 18], ["睡衣", 13],
    ["帽子", 22], ["连袜裤", 17], ["围巾", 14], ["丝袜", 45], ["深V", 46], ["包臀", 51], ["蕾丝", 44], ["裙子", 49],
  ]],
];

type Dictionary = { name: string; subCategories: { name: string; tags: [string, string][] }[] }[];

describe("tag dictionary", () => {
  const dictionary = read("tag-dictionary.json") as Dictionary;

  it("has the categories and sub-categories in order, each with its number of tags", () => {
    const shape = dictionary.map((c) => [c.name, c.subCategories.map((s) => [s.name, s.tags.length])]);
    expect(shape).toEqual(LAYOUT);
  });

  it("holds 2,103 tags in all", () => {
    const total = dictionary.flatMap((c) => c.subCategories).reduce((n, s) => n + s.tags.length, 0);
    expect(total).toBe(2103);
  });

  it("has only the three documented keys at each level", () => {
    for (const category of dictionary) {
      expect(Object.keys(category).sort()).toEqual(["name", "subCategories"]);
      for (const sub of category.subCategories) expect(Object.keys(sub).sort()).toEqual(["name", "tags"]);
    }
  });

  it("makes every tag a pair of a Chinese label and non-empty English prompt words", () => {
    const bad = dictionary
      .flatMap((c) => c.subCategories.flatMap((s) => s.tags.map((tag) => ({ where: `${c.name}/${s.name}`, tag }))))
      .filter(({ tag }) => {
        if (!Array.isArray(tag) || tag.length !== 2) return true;
        const [label, words] = tag;
        if (typeof label !== "string" || typeof words !== "string") return true;
        return !/\p{Script=Han}/u.test(label) || !/[a-z]/i.test(words) || /\p{Script=Han}/u.test(words);
      });
    expect(bad).toEqual([]);
  });

  it("never repeats a label within a sub-category", () => {
    const repeated = dictionary.flatMap((c) =>
      c.subCategories.flatMap((s) => {
        const labels = s.tags.map(([label]) => label);
        return labels.filter((label, i) => labels.indexOf(label) !== i).map((label) => `${s.name}: ${label}`);
      }),
    );
    expect(repeated).toEqual([]);
  });

  it("balances the emphasis brackets of every tag", () => {
    const unbalanced = dictionary
      .flatMap((c) => c.subCategories.flatMap((s) => s.tags))
      .filter(([, words]) => {
        let depth = 0;
        for (const ch of words) {
          depth += ch === "(" ? 1 : ch === ")" ? -1 : 0;
          if (depth < 0) return true;
        }
        return depth !== 0;
      });
    expect(unbalanced).toEqual([]);
  });
});

describe("random prompt list", () => {
  const prompts = read("random-prompts.json") as unknown[];

  it("holds 312 distinct English prompts, the first the sunset over a futuristic city", () => {
    expect(prompts).toHaveLength(312);
    expect(new Set(prompts).size).toBe(312);
    expect(prompts[0]).toBe(
      "Stunning sunset over a futuristic city, with towering skyscrapers and flying vehicles, golden hour lighting and dramatic clouds, high detail, moody atmosphere",
    );
    const notEnglish = prompts.filter((p) => typeof p !== "string" || p.trim() === "" || /\p{Script=Han}/u.test(p));
    expect(notEnglish).toEqual([]);
  });
});

describe("painted pictures", () => {
  // Every preview and example the screen names is a PNG in public/ (painted by
  // scripts/make-painting-pictures.sh).
  const files = [...STYLE_PRESETS.map((p) => p.preview), ...EXAMPLES.map((e) => e.picture)];

  it("exist as PNG files for all 16 presets and 17 examples", () => {
    expect(files).toHaveLength(33);
    const notPng = files.filter((file) => {
      try {
        const bytes = readFileSync(path.resolve(__dirname, "../../public", `.${file}`));
        return bytes.subarray(1, 4).toString("latin1") !== "PNG";
      } catch {
        return true;
      }
    });
    expect(notPng).toEqual([]);
  });
});
