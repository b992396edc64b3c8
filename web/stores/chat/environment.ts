// What the chat store and the send flow reach outside themselves: the data client (which
// carries the shared message cache), the model clients' settings, the read-aloud queue and
// the two dialog primitives. Tests point them at an in-test or local service; screens use
// the defaults.
import { chatDataClient, type ChatDataClient } from "@/clients/chat-data";
import type { ChatClientOptions } from "@/clients/chat/chat-client";
import { showConfirm } from "@/components/ui/dialogs";
import { showToast, type ToastAction } from "@/components/ui/toast";

/** Read-aloud of replies; the chat screen puts its queue here while it is open. */
export interface ReadingQueue {
  initQueue(): void;
  /** The whole reply so far, as Markdown. */
  updateQueue(text: string, voice?: string): void;
  finishQueue(text: string, voice?: string): void;
}

export interface ChatEnvironment {
  data: ChatDataClient;
  /** How the model clients reach the services (base URL, timeout, frame callback). */
  models: ChatClientOptions;
  readingQueue?: ReadingQueue;
  showToast: (content: string, action?: ToastAction, delay?: number) => unknown;
  showConfirm: (content: string) => Promise<boolean>;
}

const defaults: ChatEnvironment = { data: chatDataClient, models: {}, showToast, showConfirm };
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
