"use client";

import { ChatScreen } from "@/components/chat/chat-screen";

/** The chat screen's frame: the session list beside the chat view, which fill it. */
export function ChatScreenFrame() {
  return <ChatScreen />;
}
