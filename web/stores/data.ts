// The data client of the whole front end, handed the signed-in user's token by the access
// store, and the query hooks the screens bind to it.
import { useIsFetching, useMutation, useQuery } from "@tanstack/react-query";
import { ChatDataClient } from "@/clients/chat-data";
import { agentsQuery, saveAgentMutation, sessionsQuery } from "@/clients/chat-queries";
import { chatListKey } from "@/clients/query-client";
import { currentToken } from "./access";

export const chatDataClient = new ChatDataClient({ token: currentToken });

export const useSessionsQuery = () => useQuery(sessionsQuery(chatDataClient));
export const useAgentsQuery = (isPrivate = false) => useQuery(agentsQuery(isPrivate, chatDataClient));
export const useSaveAgentMutation = () => useMutation(saveAgentMutation(chatDataClient));

/** True while the session list is being read from the service. */
export const useChatListLoading = () => useIsFetching({ queryKey: chatListKey() }) > 0;

// The persisted query cache is the stores' cache; the app's frame mounts it.
export { QueryCacheProvider } from "@/clients/query-cache";
