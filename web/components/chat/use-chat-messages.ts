"use client";

import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { messagesQuery } from "@/clients/chat-queries";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { repairSessionMessages } from "@/lib/send";
import { chatEnvironment, useChatStore } from "@/stores/chat";

const NO_MESSAGES: ChatMessage[] = [];

/**
 * The session's messages from the shared cache, adopted as the session's own list. A
 * session that already holds messages seeds the cache with them, so that a missing cache
 * entry never hides a conversation kept with the session.
 */
export function useChatMessages(session: ChatSession): ChatMessage[] {
  const seed = Array.isArray(session.messages) && session.messages.length > 0 ? session.messages : undefined;
  const { data } = useQuery({ ...messagesQuery(session.id, chatEnvironment().data), initialData: seed });
  const messages = Array.isArray(data) ? data : (seed ?? NO_MESSAGES);

  useEffect(() => {
    repairSessionMessages(session.id);
    if (!Array.isArray(data)) return;
    const stored = useChatStore.getState().sessionById(session.id);
    if (stored && stored.messages !== data) {
      useChatStore.getState().updateSession(session.id, (s) => {
        s.messages = data;
      }, false);
    }
  }, [data, session.id]);

  return messages;
}
