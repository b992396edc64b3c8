"use client";

import { useRouter } from "next/navigation";
import { useCallback } from "react";
import type { Agent, ChatSession } from "@/lib/records";
import { useChatStore } from "@/stores/chat";

/**
 * A new session with the agent as its persona: first in the list, selected, named after
 * the agent and sent to the service. The session takes the global model settings, so an
 * agent's own never reach a chat.
 */
export function startChatWithAgent(agent: Agent): ChatSession {
  return useChatStore.getState().newSession(agent);
}

/** Starts a chat with the agent and opens it. */
export function useStartChat(): (agent: Agent) => void {
  const router = useRouter();
  return useCallback(
    (agent: Agent) => {
      startChatWithAgent(agent);
      router.push("/chat");
    },
    [router],
  );
}
