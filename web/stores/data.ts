// The data client of the whole front end, handed the signed-in user's token by the access
// store, and the query hooks the screens bind to it.
import { useMutation, useQuery } from "@tanstack/react-query";
import { ChatDataClient } from "@/clients/chat-data";
import { agentsQuery, saveAgentMutation, sessionsQuery } from "@/clients/chat-queries";
import { currentToken } from "./access";

export const chatDataClient = new ChatDataClient({ token: currentToken });

export const useSessionsQuery = () => useQuery(sessionsQuery(chatDataClient));
export const useAgentsQuery = (isPrivate = false) => useQuery(agentsQuery(isPrivate, chatDataClient));
export const useSaveAgentMutation = () => useMutation(saveAgentMutation(chatDataClient));
