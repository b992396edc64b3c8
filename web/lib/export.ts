// What the exporter offers and produces: which messages may be picked, and the Markdown and
// JSON forms of a selection. Pure functions, so the rules are tested without a browser.
import Locale from "@/locales";
import { messageImages, messageText, type ChatMessage, type ContextPrompt, type MessageRole } from "./records";

export type ExportFormat = "text" | "image" | "json";
export const EXPORT_FORMATS: readonly ExportFormat[] = ["text", "image", "json"];

/** A message as exported: the agent's preset prompts carry neither id nor date. */
export type ExportMessage = Pick<ChatMessage, "role" | "content"> & Partial<Pick<ChatMessage, "id" | "date">>;

/** How many of the newest messages "最近几条" picks. */
export const LATEST_COUNT = 4;

/**
 * The messages from the last context clear on. When the clear sits exactly on the last
 * message, the whole conversation is offered instead.
 */
export function messagesAfterClear(messages: readonly ChatMessage[], clearContextIndex?: number): ChatMessage[] {
  const start = clearContextIndex ?? 0;
  if (start === messages.length - 1) return [...messages];
  return messages.slice(Math.max(0, start));
}

function hasContent(message: ChatMessage): boolean {
  return messageText(message).length > 0 || messageImages(message).length > 0;
}

function usable(message: ChatMessage): boolean {
  return hasContent(message) && !message.isError && !message.streaming;
}

/** The messages the selector lists: usable ones whose following message is usable too. */
export function selectableMessages(messages: readonly ChatMessage[], clearContextIndex?: number): ChatMessage[] {
  const source = messagesAfterClear(messages, clearContextIndex);
  return source.filter((message, i) => {
    const next = source[i + 1];
    return Boolean(message.id) && usable(message) && (next === undefined || usable(next));
  });
}

/** Rows whose text contains the search (all rows for an empty search). */
export function filterMessages(messages: readonly ChatMessage[], search: string): ChatMessage[] {
  if (!search) return [...messages];
  return messages.filter((message) => messageText(message).includes(search));
}

/** The ids of the last few listed messages. */
export function latestIds(listed: readonly ChatMessage[], count = LATEST_COUNT): Set<string> {
  return new Set(listed.slice(-count).map((message) => message.id));
}

/** The selection after adding every row from `from` to `to` (indices into `rows`), both included. */
export function addRange(selected: ReadonlySet<string>, rows: readonly ChatMessage[], from: number, to: number): Set<string> {
  const next = new Set(selected);
  const [low, high] = from <= to ? [from, to] : [to, from];
  for (let i = low; i <= high && i < rows.length; i++) next.add(rows[i].id);
  return next;
}

/** The preset prompts (when asked) followed by the selected messages, in conversation order. */
export function exportedMessages(
  context: readonly ContextPrompt[],
  messages: readonly ChatMessage[],
  selected: ReadonlySet<string>,
  includeContext: boolean,
): ExportMessage[] {
  const prompts = includeContext ? context.map((prompt) => ({ role: prompt.role, content: prompt.content })) : [];
  return [...prompts, ...messages.filter((message) => selected.has(message.id))];
}

/** "# topic", then "## 用户:" / "## 助理:" sections; replies lose their surrounding blanks. */
export function toMarkdown(topic: string, messages: readonly ExportMessage[]): string {
  const sections = messages.map((message) =>
    message.role === "user"
      ? `## ${Locale.Export.MessageFromYou}:\n${messageText(message)}`
      : `## ${Locale.Export.MessageFromChatGPT}:\n${messageText(message).trim()}`,
  );
  return `# ${topic}\n\n${sections.join("\n\n")}`;
}

export interface ExportJson {
  messages: { role: MessageRole; content: ChatMessage["content"] }[];
}

/** A fine-tuning style record: a system line naming the topic, then the messages as stored. */
export function toJson(topic: string, messages: readonly ExportMessage[]): ExportJson {
  return {
    messages: [
      { role: "system", content: `${Locale.FineTuned.Sysmessage} ${topic}` },
      ...messages.map((message) => ({ role: message.role, content: message.content })),
    ],
  };
}

/** The date of the last exported message that has one, else now, as a local date-time. */
export function exportTime(messages: readonly ExportMessage[], now = new Date()): string {
  const last = [...messages].reverse().find((message) => message.date)?.date;
  const parsed = last ? new Date(last) : now;
  return (Number.isNaN(parsed.getTime()) ? now : parsed).toLocaleString();
}
