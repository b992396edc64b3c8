"use client";

import { useEffect } from "react";
import { ChatScreen } from "@/components/chat/chat-screen";
import { plugInExporter } from "@/components/export/chat-plug-in";

/** The chat screen's frame: the session list beside the chat view, which fill it. */
export function ChatScreenFrame() {
  useEffect(() => plugInExporter(), []);
  return <ChatScreen />;
}
