import { QueryClient } from "@tanstack/react-query";

export const ONE_DAY_MS = 86_400_000;

/** The cache keys of the user's data. Other screens add keys of their own. */
export enum QueryKeys {
  ChatList = "chat-sessions",
  ChatMessages = "chat-messages",
  PrivateAgents = "private-agents",
  PublicAgents = "public-agents",
}

export const chatListKey = () => [QueryKeys.ChatList] as const;
export const chatMessagesKey = (sessionId: string | undefined) => [QueryKeys.ChatMessages, sessionId] as const;
export const privateAgentsKey = () => [QueryKeys.PrivateAgents] as const;
export const publicAgentsKey = () => [QueryKeys.PublicAgents] as const;

/** How long an entry is served without asking the service again. */
export const Freshness = {
  [QueryKeys.ChatList]: ONE_DAY_MS,
  [QueryKeys.ChatMessages]: ONE_DAY_MS,
  [QueryKeys.PrivateAgents]: 0,
  [QueryKeys.PublicAgents]: 0,
} as const;

export function makeQueryClient(): QueryClient {
  const client = new QueryClient({
    defaultOptions: {
      // Entries outlive their screens for a day (they are persisted for as long), and
      // nothing sent to the services is retried.
      queries: { gcTime: ONE_DAY_MS, retry: false, refetchOnWindowFocus: true },
      mutations: { retry: false },
    },
  });
  // A message list changes on every streamed frame, by a new list that already keeps the
  // unchanged messages as they were; comparing it deeply with the old one would cost a walk
  // of the whole conversation per frame.
  client.setQueryDefaults([QueryKeys.ChatMessages], { structuralSharing: false });
  return client;
}

/** The one cache of the whole front end. */
export const queryClient = makeQueryClient();
