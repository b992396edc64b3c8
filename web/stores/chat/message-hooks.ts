// How screens watch a session's messages: the entry the message owner feeds, loaded from
// the database (and, signed in, refreshed from the service) when first watched.
import { useQuery } from "@tanstack/react-query";
import { useEffect } from "react";
import { chatMessagesKey } from "@/clients/query-client";
import type { ChatMessage } from "@/lib/records";
import { chatEnvironment } from "./environment";
import { countSessionMessages, loadSessionMessages, refreshFromService } from "./messages";

const neverFetched = () => Promise.reject(new Error("the message owner fills this entry"));

/** The session's messages; undefined until they have been loaded. */
export function useSessionMessages(sessionId: string): ChatMessage[] | undefined {
  const { data } = useQuery<ChatMessage[]>({
    queryKey: chatMessagesKey(sessionId),
    queryFn: neverFetched,
    enabled: false,
  }, chatEnvironment().data.queryClient);
  useEffect(() => {
    void loadSessionMessages(sessionId).then(() => refreshFromService(sessionId));
  }, [sessionId]);
  return data;
}

/** How many messages a session holds, counted in the database when its list is not loaded. */
export function useMessageCount(sessionId: string): number {
  const loaded = useQuery<ChatMessage[]>({
    queryKey: chatMessagesKey(sessionId),
    queryFn: neverFetched,
    enabled: false,
  }, chatEnvironment().data.queryClient).data;
  const counted = useQuery({
    // Under the messages' key, so the saved cache document leaves it out like the lists.
    queryKey: [...chatMessagesKey(sessionId), "count"],
    queryFn: () => countSessionMessages(sessionId),
    enabled: loaded === undefined,
    staleTime: Infinity,
  }, chatEnvironment().data.queryClient).data;
  return loaded?.length ?? counted ?? 0;
}
