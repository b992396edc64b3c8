import Locale from "@/locales";
import { messageText, type ChatMessage, type ChatSession, type ContextPrompt } from "@/lib/records";
import type { ModelConfig } from "@/lib/model-config";
import { fillInputTemplate, systemPromptTemplate } from "./template";
import { estimateTokens } from "./tokens";

/** A message of a request: stored messages, preset prompts and the generated system messages alike. */
export type RequestMessage = Pick<ChatMessage, "role" | "content"> & Partial<ChatMessage>;

export type ContextSettings = Pick<
  ModelConfig,
  "model" | "enableInjectSystemPrompts" | "sendMemory" | "historyMessageCount" | "max_tokens"
>;

/** The session's memory as a system message; its content is empty while there is no memory. */
export function memoryMessage(session: Pick<ChatSession, "memoryPrompt">): RequestMessage {
  return {
    role: "system",
    content: session.memoryPrompt ? Locale.Store.Prompt.History(session.memoryPrompt) : "",
    date: "",
  };
}

/**
 * What goes in front of a new question: the injected system prompt (only for "gpt-" models),
 * the memory, the agent's preset prompts, then the newest messages that fit both the
 * history count and the token budget. Failed messages are never sent, but they still count
 * towards the history count.
 *
 * @param messages the session's messages before the new question was added
 */
export function buildRequestMessages(
  session: Pick<ChatSession, "memoryPrompt" | "lastSummarizeIndex" | "clearContextIndex"> & {
    mask?: { context?: ContextPrompt[] };
  },
  config: ContextSettings,
  messages: readonly ChatMessage[],
): RequestMessage[] {
  const clearIndex = session.clearContextIndex ?? 0;
  const count = messages.length;

  const injected: RequestMessage[] =
    config.enableInjectSystemPrompts && config.model.startsWith("gpt-")
      ? [{ role: "system", content: fillInputTemplate("", { ...config, template: systemPromptTemplate }) }]
      : [];

  const useMemory = config.sendMemory && !!session.memoryPrompt && session.lastSummarizeIndex > clearIndex;
  const shortTermStart = Math.max(0, count - config.historyMessageCount);
  let start = useMemory ? Math.min(session.lastSummarizeIndex, shortTermStart) : shortTermStart;
  start = Math.max(clearIndex, start);

  const taken: ChatMessage[] = [];
  let tokens = 0;
  for (let i = count - 1; i >= start && tokens < config.max_tokens; i--) {
    const message = messages[i];
    if (!message || message.isError) continue;
    tokens += estimateTokens(messageText(message));
    taken.push(message);
  }

  return [
    ...injected,
    ...(useMemory ? [memoryMessage(session)] : []),
    ...(session.mask?.context ?? []),
    ...taken.reverse(),
  ];
}
