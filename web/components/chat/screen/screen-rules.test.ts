import { afterEach, describe, expect, it, vi } from "vitest";
import { makeMessage } from "@/lib/records";
import { commandHints, commandOfText } from "./commands";
import { boundedInputRows, leadingTrailing, withAttachments } from "./input-rules";
import { hintChangeForText, moveHintSelection } from "./hints";
import { buildRenderList, clearDividerPosition, showsActions, SENDING_PREVIEW_TEXT } from "./render-list";
import { draggedSidebarWidth, isNarrowSidebar, toggledSidebarWidth } from "./sidebar-width";
import { clampWindowStart, drawnRange, latestWindowStart, windowAfterScroll } from "./windowing";

describe("commands", () => {
  it.each([
    ["new", "new"],
    [":new", "new"],
    [":clear", "clear"],
    ["clear", "clear"],
    ["::new", undefined],
    [" new", undefined],
    ["newx", undefined],
    [":", undefined],
  ])("%j names command %j", (text, name) => {
    expect(commandOfText(text)).toBe(name);
  });

  it('":" lists the six commands in order, ":ne" three of them', () => {
    expect(commandHints(":").map((h) => h.content)).toEqual([":new", ":newm", ":next", ":prev", ":clear", ":del"]);
    expect(commandHints(":ne")).toEqual([
      { title: "新建聊天", content: ":new" },
      { title: "从助理新建聊天", content: ":newm" },
      { title: "下一个聊天", content: ":next" },
    ]);
    expect(commandHints(":x")).toEqual([]);
  });
});

describe("hint selection", () => {
  it.each([
    ["  ", { kind: "set", hints: [] }],
    [":de", { kind: "set", hints: [{ title: "删除聊天", content: ":del" }] }],
    ["/tr", { kind: "search" }],
    ["hello", { kind: "keep" }],
  ])("text %j changes the hints to %j", (text, change) => {
    expect(hintChangeForText(text)).toEqual(change);
  });

  it.each([
    [0, 3, "ArrowUp", 1],
    [2, 3, "ArrowUp", 2],
    [1, 3, "ArrowDown", 0],
    [0, 3, "ArrowDown", 0],
    [0, 0, "ArrowUp", 0],
  ] as const)("from %i of %i, %s selects %i", (from, count, key, to) => {
    expect(moveHintSelection(from, count, key)).toBe(to);
  });
});

describe("windowing", () => {
  it("opens 101 items (greeting and 100 messages) at position 86 and draws 15", () => {
    expect(latestWindowStart(101)).toBe(86);
    expect(drawnRange(86, 101)).toEqual([86, 101]);
    expect(latestWindowStart(10)).toBe(0);
  });

  it.each([
    [-5, 101, 0],
    [200, 101, 86],
    [40, 101, 40],
    [3, 10, 0],
  ])("start %i in %i items clamps to %i", (start, count, clamped) => {
    expect(clampWindowStart(start, count)).toBe(clamped);
  });

  it("draws at most 45 items", () => {
    expect(drawnRange(0, 101)).toEqual([0, 45]);
  });

  const geometry = (scrollTop: number) => ({ scrollTop, clientHeight: 500, scrollHeight: 3000 });
  it.each([
    ["within a screen of the top", 400, false, { start: 71, atBottom: false }],
    ["in the middle", 1200, false, { start: 86, atBottom: false }],
    ["within a screen of the end", 2100, false, { start: 86, atBottom: false }],
    ["9 px from the end on a wide screen", 2491, false, { start: 86, atBottom: true }],
    ["9 px from the end on a narrow screen", 2491, true, { start: 86, atBottom: false }],
  ])("a scroll %s", (_, top, narrow, expected) => {
    expect(windowAfterScroll(86, 101, geometry(top), narrow)).toEqual(expected);
  });

  it("pages forward at the bottom edge, clamped to the last page", () => {
    expect(windowAfterScroll(41, 101, geometry(2100), false).start).toBe(56);
    expect(windowAfterScroll(80, 101, geometry(2100), false).start).toBe(86);
  });

  it("a short list that fits on one screen stays put", () => {
    expect(windowAfterScroll(0, 5, { scrollTop: 0, clientHeight: 500, scrollHeight: 500 }, false)).toEqual({ start: 0, atBottom: true });
  });
});

describe("sidebar width", () => {
  it.each([
    [300, 50, 350],
    [300, 400, 500],
    [300, -71, 100],
    [300, -70, 230],
    [100, 129, 100],
    [100, 130, 230],
  ])("dragging from %i by %i stores %i", (start, movement, stored) => {
    expect(draggedSidebarWidth(start, movement)).toBe(stored);
  });

  it.each([
    [300, 100],
    [230, 100],
    [229, 300],
    [100, 300],
  ])("a click on the handle at %i makes it %i", (width, next) => {
    expect(toggledSidebarWidth(width)).toBe(next);
  });

  it("is narrow below 230 on a wide screen only", () => {
    expect(isNarrowSidebar(100, false)).toBe(true);
    expect(isNarrowSidebar(230, false)).toBe(false);
    expect(isNarrowSidebar(100, true)).toBe(false);
  });
});

describe("render list", () => {
  const greeting = makeMessage({ role: "assistant", content: "有什么可以帮你的吗" });
  const base = { context: [], hideContext: false, messages: [], greeting, sending: false, inputText: "", sendPreviewBubble: true };
  const user = makeMessage({ content: "hi" });

  it("shows the greeting before the messages when there are no preset prompts", () => {
    const { items, contextCount } = buildRenderList({ ...base, messages: [user] });
    expect(items.map((m) => m.content)).toEqual(["有什么可以帮你的吗", "hi"]);
    expect(contextCount).toBe(0);
  });

  it("leaves the greeting out when the first message already is it", () => {
    const { items } = buildRenderList({ ...base, messages: [{ ...greeting, id: "x" }, user] });
    expect(items.map((m) => m.content)).toEqual(["有什么可以帮你的吗", "hi"]);
  });

  it("shows preset prompts instead of the greeting, unless the agent hides them", () => {
    const context = [{ role: "system" as const, content: "be brief" }];
    expect(buildRenderList({ ...base, context, messages: [user] })).toMatchObject({ contextCount: 1, items: [{ content: "be brief" }, { content: "hi" }] });
    expect(buildRenderList({ ...base, context, hideContext: true }).items.map((m) => m.content)).toEqual(["有什么可以帮你的吗"]);
  });

  it("adds the sending bubble and the input preview at the end", () => {
    const { items } = buildRenderList({ ...base, sending: true, inputText: "**draft**" });
    expect(items.slice(1).map((m) => [m.role, m.content, m.preview])).toEqual([
      ["assistant", SENDING_PREVIEW_TEXT, true],
      ["user", "**draft**", true],
    ]);
    expect(buildRenderList({ ...base, inputText: "draft", sendPreviewBubble: false }).items).toHaveLength(1);
  });

  it("offers actions on neither the first item, preset prompts, previews nor empty messages", () => {
    const reply = makeMessage({ role: "assistant", content: "ok" });
    expect(showsActions(reply, 0, 0)).toBe(false);
    expect(showsActions(reply, 1, 2)).toBe(false);
    expect(showsActions(reply, 2, 2)).toBe(true);
    expect(showsActions({ ...reply, preview: true }, 3, 0)).toBe(false);
    expect(showsActions({ ...reply, content: "" }, 3, 0)).toBe(false);
  });

  it("puts the cleared-context divider after preset prompts plus the clear index, less one", () => {
    expect(clearDividerPosition(2, 3)).toBe(4);
    expect(clearDividerPosition(0, 0)).toBe(-1);
    expect(clearDividerPosition(0, undefined)).toBe(-1);
  });
});

describe("input helpers", () => {
  afterEach(() => vi.useRealTimers());

  it("bounds the rows to [3, 20], or [2, 20] on a narrow screen", () => {
    expect([1, 3, 12, 40].map((r) => boundedInputRows(r, false))).toEqual([3, 3, 12, 20]);
    expect(boundedInputRows(1, true)).toBe(2);
  });

  it("keeps the first three pictures when a fourth is added", () => {
    expect(withAttachments(["a", "b", "c"], ["d"])).toEqual(["a", "b", "c"]);
    expect(withAttachments(["a"], ["b", "c", "d"])).toEqual(["a", "b", "c"]);
  });

  it("runs on the first and the last call of a burst", () => {
    vi.useFakeTimers();
    const calls: number[] = [];
    const run = leadingTrailing((n: number) => calls.push(n), 100);
    run(1);
    run(2);
    run(3);
    expect(calls).toEqual([1]);
    vi.advanceTimersByTime(100);
    expect(calls).toEqual([1, 3]);
    run(4);
    vi.advanceTimersByTime(100);
    // A lone call runs once.
    expect(calls).toEqual([1, 3, 4]);
  });
});
