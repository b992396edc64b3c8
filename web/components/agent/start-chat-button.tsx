"use client";

import { MessageCircle } from "lucide-react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import type { Agent } from "@/lib/records";
import { cn } from "@/lib/utils";
import { useStartChat } from "./start-chat";

/** "对话": starts a chat with the agent, handed over exactly as the list holds it. */
export function StartChatButton({ agent, className }: { agent: Agent; className?: string }) {
  const startChat = useStartChat();
  return (
    <IconButton
      icon={<MessageCircle size={16} />}
      text={Locale.Mask.Item.Chat}
      bordered
      className={cn("shrink-0", className)}
      onClick={() => startChat(agent)}
      data-testid="start-chat"
    />
  );
}
