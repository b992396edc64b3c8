import { describe, expect, it } from "vitest";
import type { Agent } from "@/lib/records";
import {
  addExample,
  addFirstPrompt,
  insertPromptAfter,
  knowledgeValue,
  promptText,
  removeExample,
  rowsFor,
  setExample,
  setPromptText,
} from "./editor-model";

const agent = (over: Partial<Agent> = {}): Agent => ({
  id: "a1",
  avatar: "gpt-bot",
  name: "我的助理",
  context: [],
  lang: "cn",
  builtin: false,
  createdAt: 0,
  ...over,
});

describe("the agent editor's prompts", () => {
  it.each([
    ["system", "user"],
    ["user", "assistant"],
    ["assistant", "user"],
  ] as const)("inserts under a %s prompt a %s prompt with a fresh id", (above, inserted) => {
    const start = agent({ context: [{ role: above, content: "x" }, { role: "system", content: "last" }] });
    const next = insertPromptAfter(start, 0);
    expect(next.context.map((p) => p.role)).toEqual([above, inserted, "system"]);
    expect(next.context[1]).toMatchObject({ content: "", id: expect.stringMatching(/^.{21}$/), date: expect.any(String) });
    expect(start.context).toHaveLength(2);
  });

  it("adds an empty system prompt to an agent without prompts", () => {
    expect(addFirstPrompt(agent()).context).toEqual([expect.objectContaining({ role: "system", content: "" })]);
  });

  it("writes the text into a prompt and keeps the pictures of one that had them", () => {
    const picture = { type: "image_url" as const, image_url: { url: "data:image/png;base64,AA" } };
    const start = agent({ context: [{ role: "user", content: [{ type: "text", text: "old" }, picture] } as never] });
    const next = setPromptText(start, 0, "new");
    expect(next.context[0].content).toEqual([{ type: "text", text: "new" }, picture]);
    expect(promptText(next.context[0])).toBe("new");
    expect(setPromptText(agent({ context: [{ role: "user", content: "a" }] }), 0, "b").context[0].content).toBe("b");
  });

  it("grows the text area with the lines of its text up to 20 rows", () => {
    expect(rowsFor("")).toBe(1);
    expect(rowsFor("a\nb\nc")).toBe(3);
    expect(rowsFor("\n".repeat(40))).toBe(20);
  });
});

describe("the agent editor's examples and knowledge", () => {
  it("appends, edits and removes example questions", () => {
    let copy = addExample(agent());
    copy = setExample(copy, 0, "What can you do?");
    copy = addExample(copy);
    expect(copy.examples).toEqual(["What can you do?", ""]);
    expect(removeExample(copy, 0).examples).toEqual([""]);
  });

  it("shows an agent without a knowledge base as none", () => {
    expect(knowledgeValue(agent())).toBe("none");
    expect(knowledgeValue(agent({ knowledgeId: null }))).toBe("none");
    expect(knowledgeValue(agent({ knowledgeId: "kb1" }))).toBe("kb1");
  });
});
