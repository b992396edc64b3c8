"use client";

import { useRouter } from "next/navigation";
import { useMemo } from "react";
import type { ChatCommands } from "@/components/chat/screen/commands";
import { clearContextByCommand, useChatStore } from "@/stores/chat";

/** What each chat command does; typed with or without ":", or picked from the hints. */
export function useChatCommands(): ChatCommands {
  const router = useRouter();
  return useMemo(() => {
    const store = () => useChatStore.getState();
    return {
      new: () => void store().newSession(),
      newm: () => router.push("/agent"),
      next: () => store().nextSession(1),
      prev: () => store().nextSession(-1),
      clear: () => clearContextByCommand(),
      del: () => {
        const { currentSessionIndex } = store();
        store().deleteSession(currentSessionIndex);
      },
    };
  }, [router]);
}
