"use client";

import { usePathname } from "next/navigation";
import { useEffect } from "react";
import { useMobileScreen } from "@/lib/hooks";
import { applyDocumentLang } from "@/locales/lang";
import { useChatStore } from "@/stores/chat";
import { ChatSidebar } from "./chat-sidebar";
import { ChatView } from "./chat-view";
import { useChatVoice } from "./use-voice";

/**
 * The session sidebar beside the chat of the current session. On a narrow screen the
 * home route shows the sidebar alone and "/chat" the chat alone.
 */
export function ChatScreen() {
  useChatVoice();
  const narrowScreen = useMobileScreen() ?? false;
  const pathname = usePathname() ?? "/";
  const session = useChatStore((state) => state.sessions[Math.min(Math.max(state.currentSessionIndex, 0), state.sessions.length - 1)]);
  const home = pathname === "/";
  const showSidebar = !narrowScreen || home;
  const showChat = !narrowScreen || !home;
  useEffect(() => applyDocumentLang(), []);
  return (
    <div className="flex h-full w-full" data-testid="chat-screen">
      {showSidebar && <ChatSidebar narrowScreen={narrowScreen} />}
      {showChat && (
        <div id="app-body" className="flex h-full min-w-0 flex-1 flex-col">
          {session && <ChatView key={session.id} session={session} />}
        </div>
      )}
    </div>
  );
}
