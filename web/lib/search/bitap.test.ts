import { describe, expect, it } from "vitest";
import { BitapSearch, fieldNorm, fieldScore, MAX_SEARCH_RESULTS, type SearchField } from "./bitap";

interface Item {
  name: string;
  prompts?: string[];
}

const FIELDS: SearchField<Item>[] = [
  { name: "name", get: (item) => item.name },
  { name: "prompts", get: (item) => item.prompts },
];

const search = (items: Item[], query: string) => new BitapSearch(items, FIELDS).search(query);
const names = (items: Item[], query: string) => search(items, query).map((hit) => hit.item.name);
const pad = (count: number) => "x".repeat(count);

describe("the score of one field", () => {
  it.each([
    // query, text, score (undefined: no match)
    ["linux", "linux", 0],
    ["lin", "linux", 0],
    ["LINUX", "Linux 终端", 0],
    ["linux", "LINUX", 0],
    ["nux", "linux", 0.02],
    ["needle", pad(30) + "needle", 0.3],
    ["needle", pad(60) + "needle", 0.6],
    ["needle", pad(61) + "needle", undefined],
    ["abcd", "abxd", 0.25],
    ["abcd", "zzabxd", 0.27],
    ["终端", "充当 Linux 终端", 0.09],
    ["qqqq", "linux", undefined],
    ["linux", "", undefined],
  ])("%j in %j", (query, text, expected) => {
    const score = fieldScore(query, text);
    if (expected === undefined) expect(score).toBeUndefined();
    else expect(score).toBeCloseTo(expected, 10);
  });
});

describe("the field-length norm", () => {
  it.each([
    ["linux", 1],
    ["充当 Linux 终端", 1 / Math.sqrt(3)],
    ["a b c d", 0.5],
    ["a   b", 1 / Math.sqrt(2)],
    // Only spaces separate words: a prompt's line breaks do not.
    ["第一行\n第二行\t第三行", 1],
    [" ", 1],
  ])("%j", (text, expected) => {
    expect(fieldNorm(text)).toBeCloseTo(expected, 12);
  });
});

describe("ranking a list", () => {
  it("multiplies the matching fields' scores, each raised to one over the root of its word count", () => {
    const [hit] = search([{ name: "xxabc", prompts: ["nothing here", "xxxxabc d e f"] }], "abc");
    // 0.02 for the name, 0.04^(1/√4) for the second prompt; the first prompt does not match.
    expect(hit.score).toBeCloseTo(0.02 * Math.sqrt(0.04), 12);
  });

  it("lets a one-word field with a worse raw score beat a four-word field", () => {
    const items = [{ name: "a b c zzneedle" }, { name: pad(10) + "needle" }];
    // 4 words, needle at 8: 0.08^0.5 ≈ 0.28; one word, needle at 10: 0.1.
    expect(names(items, "needle")).toEqual([items[1].name, items[0].name]);
  });

  it("ranks by score, lowest first", () => {
    const items = [{ name: pad(40) + "abc" }, { name: "abc" + pad(5) }, { name: pad(3) + "abc" }, { name: "abxd" }];
    expect(search(items, "abc").map((hit) => hit.refIndex)).toEqual([1, 2, 3, 0]);
  });

  it("counts every field that starts with the query as 0, so such items tie in list order", () => {
    const withPromptMatch = { name: "充当诗人", prompts: ["充当一位诗人"] };
    const withoutPromptMatch = { name: "充当 Linux 终端", prompts: ["你是一台终端"] };
    expect(names([withPromptMatch, withoutPromptMatch], "充当")).toEqual(["充当诗人", "充当 Linux 终端"]);
    expect(names([withoutPromptMatch, withPromptMatch], "充当")).toEqual(["充当 Linux 终端", "充当诗人"]);
  });

  it("keeps list order for equal scores", () => {
    const items = ["first", "second", "third"].map((tag) => ({ name: "xxabc", prompts: [tag] }));
    expect(search(items, "abc").map((hit) => hit.item.prompts?.[0])).toEqual(["first", "second", "third"]);
  });

  it("matches any of several texts of a field, and the name alone", () => {
    const items = [{ name: "one", prompts: ["alpha", "needle"] }, { name: "needle" }, { name: "two", prompts: ["none"] }];
    expect(names(items, "needle")).toEqual(["one", "needle"]);
  });

  it(`keeps the best ${MAX_SEARCH_RESULTS}, even when they come last in the list`, () => {
    const items = [
      ...Array.from({ length: 240 }, (_, i) => ({ name: `${pad(20)}abc ${i}` })),
      ...Array.from({ length: 10 }, (_, i) => ({ name: `abc best ${i}` })),
    ];
    const hits = search(items, "abc");
    expect(hits).toHaveLength(MAX_SEARCH_RESULTS);
    expect(hits.slice(0, 10).map((hit) => hit.refIndex)).toEqual(Array.from({ length: 10 }, (_, i) => 240 + i));
    expect(hits.slice(10).map((hit) => hit.refIndex)).toEqual(Array.from({ length: 190 }, (_, i) => i));
  });

  it.each([
    ["no item matches", "zzzz"],
    ["the query is empty", ""],
    ["the query is blank", "   "],
  ])("finds nothing when %s", (_case, query) => {
    expect(search([{ name: "linux", prompts: ["terminal"] }], query)).toEqual([]);
  });

  it("skips fields that are missing, empty or not text", () => {
    const items = [{ name: "", prompts: undefined }, { name: "abc", prompts: [null, 3] as unknown as string[] }];
    expect(names(items, "abc")).toEqual(["abc"]);
  });
});
