"use client";

// What the hover actions and the avatar's edit button of a message do.
import Locale from "@/locales";
import { showPrompt } from "@/components/ui/dialogs";
import { copyToClipboard } from "@/components/ui/clipboard";
import { messageText, type ChatMessage } from "@/lib/records";
import { chatControllers, resendMessage } from "@/stores/chat/send";
import { deleteMessage, editMessage, pinMessage } from "@/stores/chat";

export async function editMessageText(message: ChatMessage): Promise<void> {
  const text = await showPrompt(Locale.Chat.Actions.Edit, messageText(message), 10);
  await editMessage(message, text);
}

export function stopMessage(sessionId: string, message: ChatMessage): void {
  chatControllers.stop(sessionId, message.id);
}

export function retryMessage(message: ChatMessage): void {
  resendMessage(message).catch((error: unknown) => console.error("[Chat] resend failed", error));
}

export function deleteChatMessage(message: ChatMessage): void {
  void deleteMessage(message);
}

export function pinChatMessage(message: ChatMessage, onView: () => void): void {
  pinMessage(message, onView);
}

export function copyMessage(message: ChatMessage): void {
  void copyToClipboard(messageText(message));
}
