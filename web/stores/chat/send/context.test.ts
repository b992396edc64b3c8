import { describe, expect, it } from "vitest";
import Locale from "@/locales";
import { makeMessage, type ChatMessage } from "@/lib/records";
import { buildRequestMessages, type ContextSettings } from "./context";

// Six earlier messages m0..m5; "abcdef" estimates 1.5 tokens.
const history = (): ChatMessage[] =>
  Array.from({ length: 6 }, (_, i) => makeMessage({ id: `m${i}`, role: i % 2 ? "assistant" : "user", content: "abcdef" }));

const settings: ContextSettings = {
  model: "qwen-turbo",
  enableInjectSystemPrompts: true,
  sendMemory: true,
  historyMessageCount: 4,
  max_tokens: 2000,
};

const contextPrompt = { role: "system" as const, content: "You are a helpful cat." };
const session = (fields: Partial<{ memoryPrompt: string; lastSummarizeIndex: number; clearContextIndex: number }> = {}) => ({
  memoryPrompt: "",
  lastSummarizeIndex: 0,
  mask: { context: [contextPrompt] },
  ...fields,
});

/** The request as short labels: "inject", "memory", "context" or a message id. */
function labels(result: ReturnType<typeof buildRequestMessages>): string[] {
  return result.map((m) => {
    if (m === contextPrompt) return "context";
    if (m.id) return m.id;
    if (m.content === "") return "empty-memory";
    return String(m.content).startsWith(Locale.Store.Prompt.History("")) ? "memory" : "inject";
  });
}

describe("buildRequestMessages", () => {
  it.each([
    ["the agent context and the last history count of messages", {}, {}, undefined, ["context", "m2", "m3", "m4", "m5"]],
    ["fewer when the token walk reaches max_tokens first (the one past it still taken)", {}, { max_tokens: 2 }, undefined, ["context", "m4", "m5"]],
    ["a history count larger than the conversation takes everything", {}, { historyMessageCount: 10 }, undefined, ["context", "m0", "m1", "m2", "m3", "m4", "m5"]],
    ["only the context after a clear at the message count", { memoryPrompt: "old", lastSummarizeIndex: 2, clearContextIndex: 6 }, {}, undefined, ["context"]],
    ["messages from the clear index on", { clearContextIndex: 4 }, {}, undefined, ["context", "m4", "m5"]],
    ["the memory and every unsummarised message", { memoryPrompt: "old", lastSummarizeIndex: 1 }, {}, undefined, ["memory", "context", "m1", "m2", "m3", "m4", "m5"]],
    ["the memory with the history count when it covers more", { memoryPrompt: "old", lastSummarizeIndex: 5 }, {}, undefined, ["memory", "context", "m2", "m3", "m4", "m5"]],
    ["no memory when sendMemory is off", { memoryPrompt: "old", lastSummarizeIndex: 1 }, { sendMemory: false }, undefined, ["context", "m2", "m3", "m4", "m5"]],
    ["no memory when it does not reach past the clear index", { memoryPrompt: "old", lastSummarizeIndex: 3, clearContextIndex: 3 }, {}, undefined, ["context", "m3", "m4", "m5"]],
    ["error messages skipped but counted", {}, {}, 4, ["context", "m2", "m3", "m5"]],
    ["an injected prompt first for gpt- models", { memoryPrompt: "old", lastSummarizeIndex: 5 }, { model: "gpt-4" }, undefined, ["inject", "memory", "context", "m2", "m3", "m4", "m5"]],
    ["no injected prompt when it is switched off", {}, { model: "gpt-4", enableInjectSystemPrompts: false }, undefined, ["context", "m2", "m3", "m4", "m5"]],
    ["no injected prompt for a model merely called gpt", {}, { model: "gpt4all" }, undefined, ["context", "m2", "m3", "m4", "m5"]],
  ] as const)("sends %s", (_name, sessionFields, config, errorAt, expected) => {
    const messages = history();
    if (errorAt !== undefined) messages[errorAt].isError = true;
    const result = buildRequestMessages(session(sessionFields), { ...settings, ...config }, messages);
    expect(labels(result)).toEqual(expected);
  });

  it("phrases the memory with the history prompt, as a system message", () => {
    const [memory] = buildRequestMessages(session({ memoryPrompt: "we met", lastSummarizeIndex: 6 }), settings, history());
    expect(memory).toMatchObject({ role: "system", content: Locale.Store.Prompt.History("we met") });
  });

  it("skips holes in the list without failing", () => {
    const messages = history();
    delete (messages as (ChatMessage | undefined)[])[5];
    expect(labels(buildRequestMessages(session(), settings, messages))).toEqual(["context", "m2", "m3", "m4"]);
  });
});
