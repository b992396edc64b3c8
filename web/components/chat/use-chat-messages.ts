"use client";

import { useEffect } from "react";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { repairSessionMessages } from "@/stores/chat/send";
import { useSessionMessages } from "@/stores/chat/message-hooks";

const NO_MESSAGES: ChatMessage[] = [];

/**
 * The session's messages as the message owner holds them (empty, with `loading` set, until
 * they have been read from the database). Replies left unfinished are repaired on the way.
 */
export function useChatMessages(session: Pick<ChatSession, "id">): { messages: ChatMessage[]; loading: boolean } {
  const data = useSessionMessages(session.id);
  useEffect(() => {
    if (data) repairSessionMessages(session.id);
  }, [data, session.id]);
  return { messages: data ?? NO_MESSAGES, loading: data === undefined };
}
