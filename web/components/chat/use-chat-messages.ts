"use client";

import { useEffect } from "react";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { repairSessionMessages } from "@/stores/chat/send";
import { useSessionMessages } from "@/stores/chat/message-hooks";

const NO_MESSAGES: ChatMessage[] = [];

export interface ChatMessagesView {
  /** The whole list, or its newest part while the rest is read. */
  messages: ChatMessage[];
  /** Nothing is read yet: the loading view shows. */
  loading: boolean;
  /** How many older messages are not in `messages` yet. */
  skipped: number;
}

/**
 * The session's messages as the message owner holds them (the newest first while the whole
 * list is read from the database). Replies left unfinished are repaired once it is whole.
 */
export function useChatMessages(session: Pick<ChatSession, "id">): ChatMessagesView {
  const { messages, complete, skipped } = useSessionMessages(session.id);
  useEffect(() => {
    if (complete) repairSessionMessages(session.id);
  }, [complete, messages, session.id]);
  return { messages: messages ?? NO_MESSAGES, loading: messages === undefined, skipped };
}
