import { describe, expect, it } from "vitest";
import { fuzzyPrefixMatch, keyCap, matchesBinding } from "./shortcuts";

describe("palette search", () => {
  it.each([
    { query: "", name: "生成", match: true },
    { query: "生", name: "生成", match: true },
    { query: "批生", name: "批量生成", match: true },
    { query: "成", name: "生成", match: false },
    { query: "gen", name: "Generate", match: true },
    { query: "gnt", name: "Generate", match: true },
    { query: "ge x", name: "Generate", match: false },
  ])("“$query” matches “$name”: $match", ({ query, name, match }) => {
    expect(fuzzyPrefixMatch(query, name)).toBe(match);
  });
});

describe("bindings", () => {
  it.each([
    { event: { key: "k", ctrlKey: true, metaKey: false }, mac: false, match: true },
    { event: { key: "K", ctrlKey: true, metaKey: false }, mac: false, match: true },
    { event: { key: "k", ctrlKey: false, metaKey: true }, mac: false, match: false },
    { event: { key: "k", ctrlKey: false, metaKey: true }, mac: true, match: true },
    { event: { key: "k", ctrlKey: false, metaKey: false }, mac: false, match: false },
  ])("Meta+K against $event (mac $mac): $match", ({ event, mac, match }) => {
    expect(matchesBinding(event, ["Meta", "k"], mac)).toBe(match);
  });
  it("draws Control as ^ off the Mac and Enter as ↵", () => {
    expect(["Meta", "Enter"].map((k) => keyCap(k, false))).toEqual(["^", "↵"]);
    expect(keyCap("Meta", true)).toBe("⌘");
  });
});
