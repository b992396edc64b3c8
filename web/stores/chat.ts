import { makeEmptySession, type ChatSession } from "@/lib/records";
import { createPersistStore } from "./persist";
import { migrateByCopy, StoreKey, StoreVersion } from "./keys";

export interface ChatState {
  /** Newest first. */
  sessions: ChatSession[];
  currentSessionIndex: number;
}

export function makeInitialChatState(): ChatState {
  return { sessions: [makeEmptySession()], currentSessionIndex: 0 };
}

/**
 * The user's conversations ("chat-store"). This holds the persisted state; the session
 * operations are added by the chat screen's work.
 */
export const useChatStore = createPersistStore(makeInitialChatState(), () => ({}), {
  name: StoreKey.Chat,
  version: StoreVersion[StoreKey.Chat],
  migrate: migrateByCopy,
});
