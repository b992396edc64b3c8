"use client";

import { useState, type ReactNode } from "react";
import type { QueryClient } from "@tanstack/react-query";
import { PersistQueryClientProvider } from "@tanstack/react-query-persist-client";
import { makeCachePersistOptions } from "./cache-persistence";
import { queryClient as sharedQueryClient } from "./query-client";

export { queryClient, makeQueryClient, QueryKeys, Freshness } from "./query-client";
export { chatListKey, chatMessagesKey, privateAgentsKey, publicAgentsKey } from "./query-client";
export { QUERY_CACHE_KEY } from "./cache-persistence";

/**
 * Provides the shared query cache, restored from local storage when the frame first
 * mounts. Children render at once (the exported pages need their markup), but no query
 * fetches until the restore has finished, so nothing is asked that the saved cache answers.
 */
export function QueryCacheProvider({
  children,
  client = sharedQueryClient,
  writesAfter,
}: {
  children: ReactNode;
  client?: QueryClient;
  /** The saved document is not written before this settles. */
  writesAfter?: Promise<unknown>;
}) {
  const [persistOptions] = useState(() => makeCachePersistOptions({ writesAfter }));
  return (
    <PersistQueryClientProvider
      client={client}
      persistOptions={persistOptions}
      onError={() => console.error("[QueryCache] the saved cache could not be read and was discarded")}
    >
      {children}
    </PersistQueryClientProvider>
  );
}
