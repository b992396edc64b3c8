"use client";

import { useState } from "react";
import Locale from "@/locales";
import { IconButton } from "@/components/ui/button";
import { List, ListItem } from "@/components/ui/list";
import { Modal } from "@/components/ui/modal";
import { sessionMessages, renameSession, resetMemory, useChatStore } from "@/stores/chat";
import type { ChatSession } from "@/lib/records";

/** Renames the current session as the user types. */
export function TopicDialog({ session, onClose }: { session: ChatSession; onClose: () => void }) {
  const [topic, setTopic] = useState(session.topic);
  return (
    <Modal title={Locale.Chat.EditMessage.Title} onClose={onClose}>
      <List>
        <ListItem title={Locale.Chat.EditMessage.Topic.Title} subTitle={Locale.Chat.EditMessage.Topic.SubTitle}>
          <input
            data-autofocus
            data-testid="topic-input"
            aria-label={Locale.Chat.EditMessage.Topic.Title}
            value={topic}
            onChange={(event) => {
              setTopic(event.target.value);
              renameSession(event.target.value);
            }}
            className="w-56 rounded-md border border-black/10 bg-app-gray px-2 py-1 text-sm outline-none focus:border-primary dark:border-white/20"
          />
        </ListItem>
      </List>
    </Modal>
  );
}

/** The session's settings: the memory (when the agent sends it) and its reset. */
export function SessionSettingsDialog({ sessionId, onClose }: { sessionId: string; onClose: () => void }) {
  const session = useChatStore((state) => state.sessions.find((s) => s.id === sessionId));
  if (!session) return null;
  const sendMemory = session.mask?.modelConfig?.sendMemory ?? false;
  const count = sessionMessages(session).length;
  return (
    <Modal
      title={Locale.Context.Edit}
      onClose={onClose}
      actions={[<IconButton key="reset" text={Locale.Chat.Config.Reset} bordered onClick={() => void resetMemory()} />]}
    >
      {sendMemory && (
        <List>
          <ListItem
            vertical
            title={`${Locale.Memory.Title} (${session.lastSummarizeIndex} of ${count})`}
            subTitle={<span className="select-text whitespace-pre-wrap" data-testid="memory-text">{session.memoryPrompt || Locale.Memory.EmptyContent}</span>}
          />
        </List>
      )}
    </Modal>
  );
}
