// Where a key pressed inside a card of a long list sends the focus: across card edges with Tab,
// a card at a time with the arrows, to the ends with Home and End; everything else, and the
// list's own ends, stay with the browser.
import { describe, expect, it } from "vitest";
import { keyTarget } from "./card-keys";

const press = (key: string, mods: Partial<{ shiftKey: boolean; altKey: boolean; ctrlKey: boolean; metaKey: boolean }> = {}) => ({
  key,
  shiftKey: false,
  altKey: false,
  ctrlKey: false,
  metaKey: false,
  ...mods,
});

describe("keyTarget in a list of 1,000 cards", () => {
  it.each([
    ["Tab on a card's last stop goes to the next card's first", press("Tab"), 41, "last", { index: 42, edge: "first" }],
    ["Tab on a card with one stop goes on too", press("Tab"), 41, "only", { index: 42, edge: "first" }],
    ["Tab inside a card stays with the browser", press("Tab"), 41, "inside", null],
    ["Tab on the first of several stops stays with the browser", press("Tab"), 41, "first", null],
    ["Tab on the last card leaves the list", press("Tab"), 999, "last", null],
    ["Shift+Tab on a card's first stop goes to the previous card's last", press("Tab", { shiftKey: true }), 41, "first", { index: 40, edge: "last" }],
    ["Shift+Tab inside a card stays with the browser", press("Tab", { shiftKey: true }), 41, "last", null],
    ["Shift+Tab on the first card leaves the list", press("Tab", { shiftKey: true }), 0, "first", null],
    ["ArrowDown moves a whole card", press("ArrowDown"), 41, "inside", { index: 42, edge: "first" }],
    ["ArrowUp moves a whole card", press("ArrowUp"), 41, "last", { index: 40, edge: "first" }],
    ["ArrowDown on the last card does nothing of ours", press("ArrowDown"), 999, "first", null],
    ["ArrowUp on the first card does nothing of ours", press("ArrowUp"), 0, "first", null],
    ["Home goes to the first card", press("Home"), 500, "inside", { index: 0, edge: "first" }],
    ["End goes to the last card", press("End"), 3, "first", { index: 999, edge: "first" }],
    ["Ctrl+End is the browser's", press("End", { ctrlKey: true }), 3, "first", null],
    ["Alt+ArrowDown is the browser's", press("ArrowDown", { altKey: true }), 3, "first", null],
    ["Enter follows the link", press("Enter"), 3, "first", null],
  ] as const)("%s", (_name, key, index, place, target) => {
    expect(keyTarget(key, index, 1000, place)).toEqual(target);
  });
});
