import { messageImages, messageText, type ChatMessage } from "@/lib/records";
import { loadSessionMessages, removeMessages } from "../messages";
import { useChatStore } from "../store";
import { chatControllers } from "./controllers";
import { onUserInput } from "./send";

/**
 * Retries a message of the current session: its question and reply are deleted and the
 * question is sent again, so the new pair comes at the end of the conversation.
 */
export async function resendMessage(message: Pick<ChatMessage, "id">): Promise<void> {
  const session = useChatStore.getState().currentSession();
  // Waits for the session's messages when they have not loaded yet.
  const messages = await loadSessionMessages(session.id);

  const index = messages.findIndex((m) => m.id === message.id);
  if (index < 0) {
    console.error("[Chat] failed to find resending message", message);
    return;
  }
  const target = messages[index];
  let question: ChatMessage | undefined;
  let reply: ChatMessage | undefined;
  if (target.role === "assistant") {
    reply = target;
    for (let i = index; i >= 0 && !question; i--) if (messages[i].role === "user") question = messages[i];
  } else {
    question = target;
    for (let i = index; i < messages.length && !reply; i++) if (messages[i].role === "assistant") reply = messages[i];
  }
  if (!question) {
    console.error("[Chat] failed to resend", message);
    return;
  }

  // Both are gone from the list before the new question picks its context; a reply still
  // streaming stops first, so that it cannot write itself back.
  if (reply) chatControllers.stop(session.id, reply.id);
  await removeMessages(
    session.id,
    [question, reply].filter((m): m is ChatMessage => m !== undefined).map((m) => m.id),
  );
  // Into the session the message was in, even if the user has moved on meanwhile.
  await onUserInput(messageText(question), messageImages(question), session.id);
}
