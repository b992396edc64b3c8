import { createSyncStoragePersister } from "@tanstack/query-sync-storage-persister";
import type { PersistQueryClientOptions } from "@tanstack/react-query-persist-client";
import { readStorage, removeStorage, writeStorage } from "@/lib/storage";
import { ONE_DAY_MS, QueryKeys } from "./query-client";

/** Where the cache document lives in local storage. */
export const QUERY_CACHE_KEY = "REACT_QUERY_OFFLINE_CACHE";
/** The document is rewritten at most this often. */
export const CACHE_THROTTLE_MS = 1000;
/** An older document is deleted instead of restored. */
export const CACHE_MAX_AGE_MS = ONE_DAY_MS;
/** A document with another marker is deleted instead of restored. */
export const CACHE_VERSION_MARKER = "";

// Message lists live in the message database, not in this document: they are neither
// written nor restored (a document of an older version may still hold some until they
// have been moved).
const isMessageList = (key: readonly unknown[]) => key[0] === QueryKeys.ChatMessages;

export interface CachePersistOptions {
  /** The document is not written before this settles (the move of older message lists). */
  writesAfter?: Promise<unknown>;
}

/** How the cache is restored at start and saved after each change. */
export function makeCachePersistOptions(options: CachePersistOptions = {}): Omit<PersistQueryClientOptions, "queryClient"> {
  let open = options.writesAfter === undefined;
  let held: { key: string; value: string } | undefined;
  void options.writesAfter?.finally(() => {
    open = true;
    if (held) writeStorage(held.key, held.value);
    held = undefined;
  });
  // Storage errors are reported by the storage helpers; the cache carries on in memory.
  const storage = {
    getItem: (key: string) => readStorage(key),
    setItem: (key: string, value: string) => {
      if (open) writeStorage(key, value);
      else held = { key, value };
    },
    removeItem: (key: string) => removeStorage(key),
  };
  return {
    persister: createSyncStoragePersister({
      storage,
      key: QUERY_CACHE_KEY,
      throttleTime: CACHE_THROTTLE_MS,
      deserialize: (text) => {
        const doc = JSON.parse(text);
        const queries = doc?.clientState?.queries;
        if (Array.isArray(queries)) doc.clientState.queries = queries.filter((q: { queryKey: unknown[] }) => !isMessageList(q.queryKey));
        return doc;
      },
    }),
    maxAge: CACHE_MAX_AGE_MS,
    buster: CACHE_VERSION_MARKER,
    dehydrateOptions: {
      shouldDehydrateQuery: (query) => query.state.status === "success" && !isMessageList(query.queryKey),
    },
  };
}
