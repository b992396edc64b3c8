import { queryOptions, type MutationOptions } from "@tanstack/react-query";
import type { Agent } from "@/lib/records";
import type { ChatDataClient } from "./chat-data";
import type { ServiceEnvelope } from "./envelope";
import { ServiceError } from "./outcome";
import { chatListKey, Freshness, privateAgentsKey, publicAgentsKey, QueryKeys } from "./query-client";

// Query and mutation options live outside React so that they can be run against a plain
// cache; the stores bind them to the shared data client. A session's messages are not
// here: the message owner (stores/chat/messages.ts) feeds their entries.

/**
 * The session list as the service keeps it; the chat list only watches its loading state.
 * A failed read (or none, signed out) is an error of the query, never an empty list.
 */
export function sessionsQuery(client: ChatDataClient) {
  return queryOptions({
    queryKey: chatListKey(),
    queryFn: async ({ signal }) => {
      const outcome = await client.getSessions({ signal });
      if (!outcome.ok) throw new ServiceError(outcome);
      return outcome.value;
    },
    staleTime: Freshness[QueryKeys.ChatList],
  });
}

/** The user's own agents, or the published ones. */
export function agentsQuery(isPrivate: boolean, client: ChatDataClient) {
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

/** Saves the agent, then has the private list fetched again. */
export function saveAgentMutation(client: ChatDataClient): MutationOptions<WriteResult, Error, Agent> {
  return {
    mutationFn: (agent) => client.saveAgent(agent),
    onSuccess: () => client.queryClient.invalidateQueries({ queryKey: privateAgentsKey() }),
  };
}
