"use client";

// The exporter as the chat screen's plug-in: the header's export button opens it for the
// current session with that session's messages.
import type { ChatSession } from "@/lib/records";
import { useAppConfig } from "@/stores/config";
import { loadSessionMessages } from "@/stores/chat";
import { registerChatPlugIns } from "@/components/chat/plug-ins";
import { openExporter } from "./exporter";

export function exportSession(session: ChatSession): void {
  const config = useAppConfig.getState();
  // The message owner holds the messages (read from the database when not yet loaded).
  void loadSessionMessages(session.id).then((messages) =>
    openExporter({
      session,
      messages,
      userAvatar: config.avatar,
      model: session.mask?.modelConfig?.model ?? config.modelConfig.model,
    }),
  );
}

/** Plugs the exporter into the chat screen; the returned function unplugs it. */
export function plugInExporter(): () => void {
  return registerChatPlugIns({ openExporter: exportSession });
}
