import { describe, expect, it } from "vitest";
import { parseRandomPrompts, parseTagDictionary } from "./content-shape";
import {
  applyChipRule,
  applyRowRule,
  flattenDictionary,
  isRandomPrompt,
  promptFromTags,
  randomTags,
  type TagCategory,
  type TagEntry,
} from "./tags";

// A small dictionary in the agreed file shape; the product's own lives in web/data/painting.
const DICTIONARY: TagCategory[] = [
  { name: "人物", subCategories: [{ name: "人设", tags: [["少女", "1girl"], ["骑士", "knight"]] }, { name: "脸型", tags: [["圆脸", "round face"]] }] },
  { name: "套装", subCategories: [{ name: "Muggle", tags: [["学院风", "school uniform"], ["旅行装", "travel outfit"]] }] },
  { name: "发型", subCategories: [{ name: "头发颜色", tags: [["金发", "blonde hair"], ["黑发", "black hair"], ["银发", "silver hair"]] }] },
  { name: "动作", subCategories: [{ name: "热门动作", tags: [["挥手", "waving"]] }] },
  { name: "表情", subCategories: [{ name: "正面的表情", tags: [["微笑", "smile"], ["大笑", "(laughing:1.2)"]] }] },
  { name: "起手式", subCategories: [{ name: "起手", tags: [["空标签", ""]] }] },
];
const ENTRIES = flattenDictionary(DICTIONARY);
const tag = (key: string) => ENTRIES.find((e) => e.key === key)!;
const keys = (list: TagEntry[]) => list.map((e) => e.key);

describe("chip rule", () => {
  it.each([
    { name: "appends a tag of a new sub-category", selected: ["少女"], click: "金发", result: ["少女", "金发"] },
    { name: "replaces the first tag of a taken sub-category in place", selected: ["金发", "少女"], click: "黑发", result: ["黑发", "少女"] },
    { name: "removes the clicked selected tag with the rest of its sub-category", selected: ["少女", "金发", "微笑", "银发"], click: "金发", result: ["少女", "微笑"] },
    { name: "keeps the tags of other sub-categories when removing", selected: ["圆脸", "少女"], click: "少女", result: ["圆脸"] },
  ])("$name", ({ selected, click, result }) => {
    expect(keys(applyChipRule(selected.map(tag), tag(click)))).toEqual(result);
  });
});

describe("row rule", () => {
  it("swaps the row's remembered tag for the clicked one and toggles a second click off", () => {
    let state = applyRowRule([tag("少女")], undefined, tag("金发"));
    expect(keys(state.selected)).toEqual(["少女", "金发"]);
    state = applyRowRule(state.selected, state.remembered, tag("黑发"));
    expect(keys(state.selected)).toEqual(["少女", "黑发"]);
    state = applyRowRule(state.selected, state.remembered, tag("黑发"));
    expect(keys(state.selected)).toEqual(["少女"]);
    expect(state.remembered).toBeUndefined();
  });

  it("keeps tags picked elsewhere in the row when nothing is remembered", () => {
    const state = applyRowRule([tag("金发")], undefined, tag("银发"));
    expect(keys(state.selected)).toEqual(["金发", "银发"]);
  });
});

describe("writing tags into a prompt", () => {
  it("joins the words with commas, exactly as stored, with the labels as tags", () => {
    expect(promptFromTags([tag("少女"), tag("大笑")])).toEqual({ text: "1girl,(laughing:1.2)", tags: ["少女", "大笑"] });
  });
  it.each([{ selected: [] as string[] }, { selected: ["空标签"] }])("is ignored when the words are empty ($selected)", ({ selected }) => {
    expect(promptFromTags(selected.map(tag))).toBeNull();
  });
});

describe("random tags", () => {
  it("takes one tag each from 人设, Muggle, 头发颜色, 热门动作 and 正面的表情, in order", () => {
    const picked = randomTags(DICTIONARY, () => 0.99);
    expect(picked.map((e) => e.subCategory)).toEqual(["人设", "Muggle", "头发颜色", "热门动作", "正面的表情"]);
    expect(keys(picked)).toEqual(["骑士", "旅行装", "银发", "挥手", "大笑"]);
    expect(keys(randomTags(DICTIONARY, () => 0))).toEqual(["少女", "学院风", "金发", "挥手", "微笑"]);
  });
});

describe("content shape", () => {
  it("accepts the agreed shape and keeps stray blanks in labels and words", () => {
    const parsed = parseTagDictionary([{ name: "A", subCategories: [{ name: "B", tags: [["标 签\u00a0", " word "]] }] }]);
    expect(flattenDictionary(parsed)).toEqual([{ category: "A", subCategory: "B", key: "标 签\u00a0", value: " word " }]);
  });
  it.each([
    { value: {}, message: "not a list" },
    { value: [{ name: "A" }], message: "category 0" },
    { value: [{ name: "A", subCategories: [{ name: "B", tags: [["only label"]] }] }], message: "A/B" },
  ])("rejects a dictionary with $message", ({ value, message }) => {
    expect(() => parseTagDictionary(value)).toThrow(message);
  });
  it("rejects a random prompt list that holds anything but texts", () => {
    expect(() => parseRandomPrompts(["a", 1])).toThrow("list of texts");
    expect(isRandomPrompt(parseRandomPrompts(["a sunset"]), "a sunset")).toBe(true);
    expect(isRandomPrompt(["a sunset"], "")).toBe(false);
  });
});
