// The messages of a session live in the shared query cache (under "chat-messages" and the
// session id); the session record in the chat store mirrors the list it last adopted.
import type { MutationOptions } from "@tanstack/react-query";
import { chatMessagesKey } from "@/clients/query-client";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { chatEnvironment } from "./environment";

/** The cached list of a session, or undefined while the cache holds none. */
export function cachedMessages(sessionId: string): ChatMessage[] | undefined {
  return chatEnvironment().data.queryClient.getQueryData<ChatMessage[]>(chatMessagesKey(sessionId));
}

/** The session's messages: the cached list, else the list kept with the session. */
export function sessionMessages(session: Pick<ChatSession, "id" | "messages">): ChatMessage[] {
  return cachedMessages(session.id) ?? (Array.isArray(session.messages) ? session.messages : []);
}

/** Puts a list in the cache as the session's messages (the screens showing it update). */
export function setCachedMessages(sessionId: string, messages: ChatMessage[]): void {
  chatEnvironment().data.queryClient.setQueryData<ChatMessage[]>(chatMessagesKey(sessionId), messages);
}

export interface StartedMutation<T> {
  /** The cache change made before the request (a message appended) is in place. */
  applied: Promise<void>;
  /** The request and the cache change after it are done; failures were logged. */
  done: Promise<T | undefined>;
}

/**
 * Runs one of the data client's mutations in the shared mutation cache. The caller may wait
 * for the optimistic cache change alone, so a message shows at once while its save runs on.
 */
export function startMutation<T, V>(options: MutationOptions<T, Error, V>, variables: V): StartedMutation<T> {
  const { queryClient } = chatEnvironment().data;
  let markApplied!: () => void;
  const applied = new Promise<void>((resolve) => (markApplied = resolve));
  const wrapped: MutationOptions<T, Error, V> = {
    ...options,
    onMutate: async (vars, context) => {
      try {
        return await options.onMutate?.(vars, context);
      } finally {
        markApplied();
      }
    },
  };
  const done = queryClient
    .getMutationCache()
    .build(queryClient, wrapped)
    .execute(variables)
    .catch((error: unknown) => {
      console.error("[Chat] saving a message change failed", error);
      return undefined;
    })
    .finally(markApplied);
  return { applied, done };
}
