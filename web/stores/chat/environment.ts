// What the chat store and the send flow reach outside themselves: the data client (which
// carries the shared query cache), the model clients' settings, the read-aloud queue and
// the two dialog primitives. The app frame hands in the toast and the confirm dialog (a
// store never imports a component); tests point the rest at an in-test or local service.
import type { ChatDataClient } from "@/clients/chat-data";
import { chatDataClient } from "../data";
import type { ChatClientOptions } from "@/clients/chat/chat-client";

/** Read-aloud of replies; the chat screen puts its queue here while it is open. */
export interface ReadingQueue {
  initQueue(): void;
  /** The whole reply so far, as Markdown. */
  updateQueue(text: string, voice?: string): void;
  finishQueue(text: string, voice?: string): void;
}

/** The action button of a toast. */
export interface NoticeAction {
  text: string;
  onClick: () => void;
}

export interface ChatEnvironment {
  data: ChatDataClient;
  /** How the model clients reach the services (base URL, timeout, frame callback). */
  models: ChatClientOptions;
  readingQueue?: ReadingQueue;
  showToast: (content: string, action?: NoticeAction, delay?: number) => unknown;
  showConfirm: (content: string) => Promise<boolean>;
}

// Until the app frame has mounted there is no interface to ask or tell: a notice is
// logged and a question is answered no, so nothing destructive happens unasked.
const defaults: ChatEnvironment = {
  data: chatDataClient,
  models: {},
  showToast: (content) => console.warn("[Chat] notice before the interface was ready:", content),
  showConfirm: async () => false,
};
let current: ChatEnvironment = { ...defaults };

export function chatEnvironment(): ChatEnvironment {
  return current;
}

/** Replaces parts of the environment; returns what puts the previous one back. */
export function setChatEnvironment(change: Partial<ChatEnvironment>): () => void {
  const previous = current;
  current = { ...current, ...change };
  return () => {
    current = previous;
  };
}
