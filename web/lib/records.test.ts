import { describe, expect, it } from "vitest";
import { makeDefaultModelConfig } from "./model-config";
import {
  makeDefaultAgent,
  makeEmptySession,
  makeMessage,
  messageImages,
  messageText,
  type MessagePart,
} from "./records";

const ID = /^[A-Za-z0-9_-]{21}$/;

describe("makeMessage", () => {
  it("makes a fresh user message dated now, overlaid with the given fields", () => {
    const a = makeMessage();
    const b = makeMessage({ role: "assistant", content: "hi", streaming: true });
    expect(a).toMatchObject({ role: "user", content: "" });
    expect(a.id).toMatch(ID);
    expect(b.id).not.toBe(a.id);
    expect(b).toMatchObject({ role: "assistant", content: "hi", streaming: true });
    expect(a.date).not.toMatch(/^\d{4}-\d{2}-\d{2}T/); // the locale form, not ISO
    expect(makeMessage({ id: "given" }).id).toBe("given");
  });
});

describe("makeEmptySession", () => {
  it("holds the defaults and a default agent with the model settings it is given", () => {
    const session = makeEmptySession({ ...makeDefaultModelConfig(), model: "qwen-max" });
    expect(session).toMatchObject({
      topic: "新的聊天",
      memoryPrompt: "",
      messages: [],
      stat: { tokenCount: 0, wordCount: 0, charCount: 0 },
      lastSummarizeIndex: 0,
    });
    expect(session.id).toMatch(ID);
    expect(session.knowledge).toBeUndefined();
    expect(session.mask).toMatchObject({
      avatar: "gpt-bot",
      name: "我的助理",
      context: [],
      syncGlobalConfig: true,
      builtin: false,
      lang: "cn",
    });
    expect(session.mask.modelConfig?.model).toBe("qwen-max");
    expect(makeEmptySession().mask.modelConfig).toEqual(makeDefaultModelConfig());
    expect(makeDefaultAgent().id).not.toBe(session.mask.id);
  });
});

describe("message accessors", () => {
  const text = (t: string): MessagePart => ({ type: "text", text: t });
  const image = (url?: string) => ({ type: "image_url", image_url: url === undefined ? {} : { url } }) as MessagePart;

  it.each([
    ["a string", "hello", "hello", []],
    ["text then images", [text("look"), image("data:a"), image("data:b")], "look", ["data:a", "data:b"]],
    ["images before the text", [image("data:a"), text("late")], "late", ["data:a"]],
    ["no text part", [image("data:a")], "", ["data:a"]],
    ["an image without its URL", [text("t"), image()], "t", [""]],
    ["an empty list", [], "", []],
  ] as const)("%s", (_name, content, expectedText, expectedImages) => {
    const message = makeMessage({ content: content as string | MessagePart[] });
    expect(messageText(message)).toBe(expectedText);
    expect(messageImages(message)).toEqual(expectedImages);
  });
});
