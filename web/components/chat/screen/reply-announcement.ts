import { messageText, type ChatMessage } from "@/lib/records";

export type Announcement = { kind: "started" } | { kind: "finished"; text: string };

/**
 * What a screen reader hears after the message list changed. A streamed reply grows many
 * times a second; reading the growing message each time would repeat its start over and
 * over, so the listener hears once that a reply has begun and then the finished reply, whole,
 * once. `streamingId` is the reply that was streaming at the previous change.
 */
export function replyAnnouncement(
  streamingId: string | undefined,
  messages: readonly ChatMessage[],
): { streamingId: string | undefined; say?: Announcement } {
  const streaming = messages.findLast((m) => m.role === "assistant" && m.streaming === true && !m.preview);
  const nowId = streaming?.id;
  if (nowId === streamingId) return { streamingId };
  if (streamingId !== undefined) {
    const ended = messages.find((m) => m.id === streamingId);
    const text = ended && !ended.streaming ? messageText(ended).trim() : "";
    // A reply that was deleted or stopped empty has nothing to read; a newer one starting says so.
    if (text !== "") return { streamingId: nowId, say: { kind: "finished", text } };
  }
  return nowId === undefined ? { streamingId: nowId } : { streamingId: nowId, say: { kind: "started" } };
}
