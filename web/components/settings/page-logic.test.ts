// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { escapeAction, type EscapeAction, type EscapeKey } from "./page-effects";
import { fontSizeChoice, parseFontSizeChoice, sendKeyChoice } from "./options";

function inside(role: string): Element {
  const container = document.createElement("div");
  container.setAttribute("role", role);
  const item = document.createElement("div");
  container.append(item);
  document.body.append(container);
  return item;
}

describe("Escape on the settings page", () => {
  const plain = document.createElement("button");
  it.each<[string, EscapeKey, boolean, EscapeAction]>([
    ["goes home from anywhere on the page", { key: "Escape", target: plain }, false, "go-home"],
    ["goes home from the page body", { key: "Escape", target: document.body }, false, "go-home"],
    ["closes an open emoji picker first", { key: "Escape", target: plain }, true, "close-picker"],
    ["leaves an open menu to close itself", { key: "Escape", target: inside("menu") }, false, "none"],
    ["leaves a dialog to close itself", { key: "Escape", target: inside("dialog") }, false, "none"],
    ["belongs to an input method while composing", { key: "Escape", isComposing: true }, false, "none"],
    ["is ignored once another handler took it", { key: "Escape", defaultPrevented: true }, true, "none"],
    ["ignores other keys", { key: "Enter", target: plain }, false, "none"],
  ])("%s", (_case, event, pickerOpen, expected) => {
    expect(escapeAction(event, pickerOpen)).toBe(expected);
  });
});

describe("the choices' values", () => {
  it.each<[unknown, string]>([
    ["Shift + Enter", "Shift + Enter"],
    ["Meta + Enter", "Meta + Enter"],
    ["Space", ""],
    [undefined, ""],
  ])("a stored send key %j is shown as %j (empty: the placeholder)", (stored, shown) => {
    expect(sendKeyChoice(stored)).toBe(shown);
  });

  it.each<[unknown, string]>([
    [18, "18"],
    [12, "12"],
    [16, ""],
    ["18", ""],
    [null, ""],
  ])("a stored font size %j is shown as %j", (stored, shown) => {
    expect(fontSizeChoice(stored)).toBe(shown);
  });

  it.each<[string, number | null]>([
    ["18", 18],
    ["32", 32],
    ["", null],
    ["17", null],
    ["18px", null],
  ])("the font-size choice %j stores %j", (value, stored) => {
    expect(parseFontSizeChoice(value)).toBe(stored);
  });
});
