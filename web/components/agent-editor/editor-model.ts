// The agent editor's changes as plain functions over a working copy: each returns a new
// copy, so the dialog only ever replaces its copy.
import { makeMessage, type Agent, type ContextPrompt, type MessagePart, type MessageRole } from "@/lib/records";

/** Largest number of rows a prompt's text area grows to. */
export const MAX_PROMPT_ROWS = 20;
/** The knowledge selector's value for "none". */
export const NO_KNOWLEDGE = "none";

type Prompt = ContextPrompt & { content: string | MessagePart[] };

/** The role of a prompt inserted under one of `role`: a reply after the user, else the user. */
export function roleAfter(role: MessageRole): MessageRole {
  return role === "user" ? "assistant" : "user";
}

function newPrompt(role: MessageRole): ContextPrompt {
  const message = makeMessage({ role, content: "" });
  return { ...message, content: "" } as ContextPrompt;
}

export function insertPromptAfter(agent: Agent, index: number): Agent {
  const context = [...agent.context];
  context.splice(index + 1, 0, newPrompt(roleAfter(context[index]?.role ?? "system")));
  return { ...agent, context };
}

/** The first prompt of an agent without any: an empty system prompt. */
export function addFirstPrompt(agent: Agent): Agent {
  return { ...agent, context: [...agent.context, newPrompt("system")] };
}

export function removePrompt(agent: Agent, index: number): Agent {
  return { ...agent, context: agent.context.filter((_, i) => i !== index) };
}

export function setPromptRole(agent: Agent, index: number, role: MessageRole): Agent {
  return { ...agent, context: agent.context.map((p, i) => (i === index ? { ...p, role } : p)) };
}

/** The prompt's text; a prompt with pictures keeps them and gets the text as its text part. */
export function setPromptText(agent: Agent, index: number, text: string): Agent {
  const context = agent.context.map((prompt, i) => {
    if (i !== index) return prompt;
    const content = (prompt as Prompt).content;
    if (!Array.isArray(content)) return { ...prompt, content: text };
    const pictures = content.filter((part) => part.type !== "text");
    return { ...prompt, content: [{ type: "text", text }, ...pictures] } as unknown as ContextPrompt;
  });
  return { ...agent, context };
}

/** The text a prompt shows. */
export function promptText(prompt: ContextPrompt): string {
  const content = (prompt as Prompt).content;
  if (!Array.isArray(content)) return content ?? "";
  const text = content.find((part) => part.type === "text");
  return text && text.type === "text" ? text.text : "";
}

export function addExample(agent: Agent): Agent {
  return { ...agent, examples: [...(agent.examples ?? []), ""] };
}

export function setExample(agent: Agent, index: number, text: string): Agent {
  return { ...agent, examples: (agent.examples ?? []).map((e, i) => (i === index ? text : e)) };
}

export function removeExample(agent: Agent, index: number): Agent {
  return { ...agent, examples: (agent.examples ?? []).filter((_, i) => i !== index) };
}

/** The selector's value: the base id, or "none" when there is none. */
export function knowledgeValue(agent: Agent): string {
  return agent.knowledgeId ? agent.knowledgeId : NO_KNOWLEDGE;
}

/** Rows of a text area for `text`: one per line, at most 20. */
export function rowsFor(text: string): number {
  return Math.min(MAX_PROMPT_ROWS, Math.max(1, text.split("\n").length));
}
