// How screens watch a session's messages: the entry the message owner feeds, loaded from
// the database (and, signed in, refreshed from the service) when first watched.
import { useQuery } from "@tanstack/react-query";
import { useEffect, useState } from "react";
import { chatMessagesKey } from "@/clients/query-client";
import type { ChatMessage } from "@/lib/records";
import { chatEnvironment } from "./environment";
import { countSessionMessages, loadNewestMessages, loadSessionMessages, refreshFromService, type NewestMessages } from "./messages";

const neverFetched = () => Promise.reject(new Error("the message owner fills this entry"));

/** How many of a session's newest messages are read ahead of the whole list. */
export const NEWEST_FIRST = 30;

/**
 * What a view of a session draws: its whole list once loaded (`complete`), and before that
 * its newest `NEWEST_FIRST` messages as soon as they are read (`skipped` older ones not
 * read yet); `messages` is undefined until either is there.
 */
export interface SessionMessagesView {
  messages: ChatMessage[] | undefined;
  complete: boolean;
  skipped: number;
}

/** The session's messages, loaded from the database (newest first) when first watched. */
export function useSessionMessages(sessionId: string): SessionMessagesView {
  const { data } = useQuery<ChatMessage[]>({
    queryKey: chatMessagesKey(sessionId),
    queryFn: neverFetched,
    enabled: false,
  }, chatEnvironment().data.queryClient);
  const [newest, setNewest] = useState<{ sessionId: string; page: NewestMessages }>();
  useEffect(() => {
    let watching = true;
    void loadNewestMessages(sessionId, NEWEST_FIRST)
      .then((page) => {
        if (page && watching) setNewest({ sessionId, page });
        return loadSessionMessages(sessionId);
      })
      .then(() => refreshFromService(sessionId));
    return () => {
      watching = false;
    };
  }, [sessionId]);
  if (data) return { messages: data, complete: true, skipped: 0 };
  const page = newest?.sessionId === sessionId ? newest.page : undefined;
  if (page) return { messages: page.messages, complete: false, skipped: page.total - page.messages.length };
  return { messages: undefined, complete: false, skipped: 0 };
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
