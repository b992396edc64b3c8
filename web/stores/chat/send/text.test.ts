import { describe, expect, it } from "vitest";
import { estimateMessagesTokens, estimateTokens } from "./tokens";
import { fillInputTemplate, systemPromptTemplate } from "./template";
import { summaryModelFor, trimTopic } from "./topic";

describe("estimateTokens", () => {
  it.each([
    ["", 0],
    ["abc", 0.75],
    ["你好", 3],
    ["a b", 1.0],
    // The six signs between "Z" and "a" count as letters; "@" and "{" just outside do not.
    ["Z[`a", 1.0],
    ["@{", 1.0],
    ["0123456789", 5],
    ["é", 1.5],
    // Two UTF-16 units.
    ["😀", 3],
    ["hi，你好！", 0.5 + 1.5 * 4],
  ])("estimates %j as %d", (text, tokens) => {
    expect(estimateTokens(text)).toBeCloseTo(tokens, 10);
  });

  it("sums the texts of messages, pictures aside", () => {
    const messages = [
      { content: "abc" },
      { content: [{ type: "text" as const, text: "你好" }, { type: "image_url" as const, image_url: { url: "data:x" } }] },
    ];
    expect(estimateMessagesTokens(messages)).toBe(3.75);
  });
});

describe("fillInputTemplate", () => {
  const qwen = { model: "qwen-turbo" };

  it.each([
    ["the default template leaves the text as typed", "hello", undefined, "hello"],
    ["a text beginning with the template is sent after a line feed", "{{input}} more", undefined, "\n{{input}} more"],
    ["placeholders typed by the user stay", "what is {{model}}?", undefined, "what is {{model}}?"],
    ["dollar patterns are inserted literally", "cost $& and $1 and $$", undefined, "cost $& and $1 and $$"],
    ["a custom template wraps the text", "hello", "Q: {{input}} ({{model}})", "Q: hello (qwen-turbo)"],
    ["a template without the input gets it on a new line", "hello", "Be brief.", "Be brief.\nhello"],
    ["typed placeholders stay inside a custom template", "use {{model}}", "[{{model}}] {{input}}", "[qwen-turbo] use {{model}}"],
    ["the provider and cutoff come from the model tables", "hi", "{{ServiceProvider}}|{{cutoff}}", "阿里云|2021-09\nhi"],
  ])("%s", (_name, text, template, expected) => {
    expect(fillInputTemplate(text, { ...qwen, template })).toBe(expected);
  });

  it.each([
    ["gpt-4-turbo", "OpenAI|2023-12"],
    ["gpt-4-turbo-2024-04-09", "OpenAI|2023-12"],
    ["qwen-max", "阿里云|2021-09"],
    ["some-local-model", "OpenAI|2021-09"],
  ])("fills the provider and cutoff of %s", (model, expected) => {
    expect(fillInputTemplate("", { model, template: "{{ServiceProvider}}|{{cutoff}}" })).toBe(`${expected}\n`);
  });

  it("fills the time in the long textual form and the interface language", () => {
    const filled = fillInputTemplate("x", { model: "m", template: "{{time}}|{{lang}}|{{input}}" });
    const [time, lang, input] = filled.split("|");
    expect(time).toMatch(/^[A-Z][a-z]{2} [A-Z][a-z]{2} \d{2} \d{4} \d{2}:\d{2}:\d{2} GMT[+-]\d{4}/);
    expect(["cn", "en"]).toContain(lang);
    expect(input).toBe("x");
  });

  it("ends the injected system prompt with an empty line", () => {
    const filled = fillInputTemplate("", { model: "gpt-4-turbo", template: systemPromptTemplate });
    const lines = filled.split("\n");
    expect(lines.slice(0, 4)).toEqual([
      "",
      "You are ChatGPT, a large language model trained by OpenAI.",
      "Knowledge cutoff: 2023-12",
      "Current model: gpt-4-turbo",
    ]);
    expect(lines.slice(5)).toEqual(["Latex inline: \\(x^2\\) ", "Latex block: $$e=mc^2$$", "", ""]);
  });
});

describe("trimTopic", () => {
  it.each([
    ['"Hello"', "Hello"],
    ["**标题**", "标题"],
    ["“闲聊”。", "闲聊"],
    ["Title.", "Title"],
    ["Hi, there!?", "Hi, there"],
    ["旅行计划，", "旅行计划"],
    ['A "quoted" word', 'A "quoted" word'],
    ["", ""],
  ])("cleans %j to %j", (topic, expected) => {
    expect(trimTopic(topic)).toBe(expected);
  });
});

describe("summaryModelFor", () => {
  it.each([
    ["gpt-4", "qwen-turbo"],
    ["gpt-3.5-turbo", "qwen-turbo"],
    ["gemini-pro-vision", "gemini-pro"],
    ["gemini-1.5-flash", "gemini-1.5-flash"],
    ["qwen-max", "qwen-max"],
  ])("summarises %s with %s", (model, expected) => {
    expect(summaryModelFor(model)).toBe(expected);
  });
});
