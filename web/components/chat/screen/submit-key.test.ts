import { describe, expect, it } from "vitest";
import type { SubmitKey } from "@/stores/config";
import { isSubmitKeyPress, type KeyPress } from "./submit-key";

const press = (mods: string, extra: Partial<KeyPress> = {}): KeyPress => ({
  key: "Enter",
  keyCode: 13,
  altKey: mods.includes("alt"),
  ctrlKey: mods.includes("ctrl"),
  shiftKey: mods.includes("shift"),
  metaKey: mods.includes("meta"),
  ...extra,
});

const MODIFIER_SETS = ["", "alt", "ctrl", "shift", "meta", "ctrl+shift", "alt+ctrl"];
// For each setting, the one modifier set that sends.
const SENDS_WITH: Record<SubmitKey, string> = {
  Enter: "",
  "Ctrl + Enter": "ctrl",
  "Shift + Enter": "shift",
  "Alt + Enter": "alt",
  "Meta + Enter": "meta",
};

describe("the submit key", () => {
  const rows = (Object.keys(SENDS_WITH) as SubmitKey[]).flatMap((setting) =>
    MODIFIER_SETS.map((mods) => [setting, mods || "none", mods === SENDS_WITH[setting]] as const),
  );
  it.each(rows)("setting %s, modifiers %s: sends = %s", (setting, mods, sends) => {
    expect(isSubmitKeyPress(press(mods === "none" ? "" : mods), setting, false, false)).toBe(sends);
  });

  it.each([
    ["the event's composing flag", press("", { isComposing: true }), false],
    ["key code 229", press("", { keyCode: 229 }), false],
    ["a composition on the window", press(""), true],
  ] as const)("an Enter during input-method composition never sends (%s)", (_, event, windowComposing) => {
    expect(isSubmitKeyPress(event, "Enter", windowComposing, false)).toBe(false);
  });

  it("no key but Enter sends, and nothing sends while hints are shown", () => {
    expect(isSubmitKeyPress(press("", { key: "a" }), "Enter", false, false)).toBe(false);
    expect(isSubmitKeyPress(press(""), "Enter", false, true)).toBe(false);
  });
});
