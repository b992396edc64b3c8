import { formatAsJsonBlock } from "@/clients/chat/format";
import { messageImages, messageText, type ChatMessage } from "@/lib/records";
import { cachedMessages, updateMessages } from "../messages";
import { chatControllers } from "./controllers";

/** A reply still typing after this long has lost its request (a reload, a crash). */
export const STALE_REPLY_MS = 60_000;

/** What a reply that never got any text shows once repaired. */
export const emptyResponseBlock = () => formatAsJsonBlock({ error: true, message: "empty response" });

/**
 * The list with every failed or stale message no longer typing, and those among them that
 * never got any content turned into visible errors; undefined when nothing needed repair.
 *
 * @param isRunning whether a message's request is still registered; it decides for a
 *   message whose date the webview cannot read back, which is otherwise never known to be old
 */
export function repairUnfinishedMessages(
  messages: readonly ChatMessage[],
  now = Date.now(),
  isRunning: (message: ChatMessage) => boolean = () => false,
): ChatMessage[] | undefined {
  let changed = false;
  const repaired = messages.map((message) => {
    if (!needsRepair(message, now, isRunning)) return message;
    const empty = messageText(message) === "" && messageImages(message).length === 0;
    if (!message.streaming && !empty) return message;
    const fixed: ChatMessage = { ...message, streaming: false };
    if (empty) {
      fixed.isError = true;
      fixed.content = emptyResponseBlock();
    }
    changed = true;
    return fixed;
  });
  return changed ? repaired : undefined;
}

function needsRepair(message: ChatMessage, now: number, isRunning: (message: ChatMessage) => boolean): boolean {
  // A reply whose request still runs is not stale however long it takes: it keeps Stop.
  if (message.streaming && isRunning(message)) return false;
  if (message.isError) return true;
  const age = now - new Date(message.date).getTime();
  if (Number.isNaN(age)) return message.streaming === true && !isRunning(message);
  return age > STALE_REPLY_MS;
}

/**
 * Repairs the cached messages of a session, in the cache only: nothing is saved. The chat
 * screen calls it when it shows a session and whenever that session's messages change.
 */
export function repairSessionMessages(sessionId: string, now = Date.now()): boolean {
  const messages = cachedMessages(sessionId);
  if (!messages) return false;
  const repaired = repairUnfinishedMessages(messages, now, (message) => chatControllers.has(sessionId, message.id));
  if (repaired) updateMessages(sessionId, repaired.filter((message, i) => message !== messages[i]));
  return repaired !== undefined;
}
