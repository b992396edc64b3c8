import { queryOptions, useMutation, useQuery, type MutationOptions } from "@tanstack/react-query";
import type { Agent, ChatMessage } from "@/lib/records";
import { chatDataClient, type ChatDataClient } from "./chat-data";
import type { ServiceEnvelope } from "./envelope";
import {
  chatListKey,
  chatMessagesKey,
  Freshness,
  privateAgentsKey,
  publicAgentsKey,
  QueryKeys,
} from "./query-client";

// Query and mutation options live outside React so that they can be run against a plain
// cache; screens bind them through the hooks at the bottom.

/** The session list as the service keeps it; the chat list only watches its loading state. */
export function sessionsQuery(client: ChatDataClient = chatDataClient) {
  return queryOptions({
    queryKey: chatListKey(),
    queryFn: ({ signal }) => client.getSessions({ signal }),
    staleTime: Freshness[QueryKeys.ChatList],
  });
}

/** The messages of one session; the chat screen adopts this list as the session's messages. */
export function messagesQuery(sessionId: string, client: ChatDataClient = chatDataClient) {
  return queryOptions({
    queryKey: chatMessagesKey(sessionId),
    queryFn: ({ signal }) => client.getMessages(sessionId, { signal }),
    staleTime: Freshness[QueryKeys.ChatMessages],
  });
}

/** The user's own agents, or the published ones. */
export function agentsQuery(isPrivate = false, client: ChatDataClient = chatDataClient) {
  const key: readonly [QueryKeys.PrivateAgents | QueryKeys.PublicAgents] = isPrivate
    ? privateAgentsKey()
    : publicAgentsKey();
  return queryOptions({
    queryKey: key,
    queryFn: ({ signal }) => (isPrivate ? client.getPrivateAgents({ signal }) : client.getPublicAgents({ signal })),
    staleTime: Freshness[key[0]],
  });
}

type WriteResult = ServiceEnvelope | undefined;

export interface MessageRef {
  messageId: string;
  sessionId: string;
}

/** Shows the message at once, then saves it; it stays in the list whatever the service says. */
export function saveMessageMutation(client: ChatDataClient = chatDataClient): MutationOptions<WriteResult, Error, ChatMessage> {
  return {
    onMutate: (message) =>
      changeCachedMessages(client, message.sessionId, (list) => [...(list ?? []), message]),
    mutationFn: (message) => client.saveMessage(message),
  };
}

/** Saves the message, then puts it in place of the cached one with the same id. */
export function updateMessageMutation(client: ChatDataClient = chatDataClient): MutationOptions<WriteResult, Error, ChatMessage> {
  return {
    mutationFn: (message) => client.saveMessage(message),
    onSuccess: (_result, message) =>
      changeCachedMessages(client, message.sessionId, (list) => list?.map((m) => (m.id === message.id ? message : m))),
  };
}

/** Deletes the message, then drops it from the cached list of its session. */
export function deleteMessageMutation(client: ChatDataClient = chatDataClient): MutationOptions<WriteResult, Error, MessageRef> {
  return {
    mutationFn: ({ messageId }) => client.deleteMessage({ id: messageId }),
    onSuccess: (_result, { messageId, sessionId }) =>
      changeCachedMessages(client, sessionId, (list) => list?.filter((m) => m.id !== messageId)),
  };
}

/** Saves the agent, then has the private list fetched again. */
export function saveAgentMutation(client: ChatDataClient = chatDataClient): MutationOptions<WriteResult, Error, Agent> {
  return {
    mutationFn: (agent) => client.saveAgent(agent),
    onSuccess: () => client.queryClient.invalidateQueries({ queryKey: privateAgentsKey() }),
  };
}

// The fetch in flight is cancelled first, so that its late answer cannot undo the change.
async function changeCachedMessages(
  client: ChatDataClient,
  sessionId: string | undefined,
  change: (list: ChatMessage[] | undefined) => ChatMessage[] | undefined,
) {
  const key = chatMessagesKey(sessionId);
  await client.queryClient.cancelQueries({ queryKey: key });
  client.queryClient.setQueryData<ChatMessage[]>(key, change);
}

export const useSessionsQuery = () => useQuery(sessionsQuery());
export const useMessagesQuery = (sessionId: string) => useQuery(messagesQuery(sessionId));
export const useAgentsQuery = (isPrivate = false) => useQuery(agentsQuery(isPrivate));
export const useSaveMessageMutation = () => useMutation(saveMessageMutation());
export const useUpdateMessageMutation = () => useMutation(updateMessageMutation());
export const useDeleteMessageMutation = () => useMutation(deleteMessageMutation());
export const useSaveAgentMutation = () => useMutation(saveAgentMutation());
