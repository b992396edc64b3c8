import { createSyncStoragePersister } from "@tanstack/query-sync-storage-persister";
import type { PersistQueryClientOptions } from "@tanstack/react-query-persist-client";
import { LocalKey } from "@/stores/keys";
import { readStorage, removeStorage, writeStorage } from "@/stores/storage";
import { ONE_DAY_MS } from "./query-client";

/** Where the cache document lives in local storage. */
export const QUERY_CACHE_KEY = LocalKey.QueryCache;
/** The document is rewritten at most this often. */
export const CACHE_THROTTLE_MS = 1000;
/** An older document is deleted instead of restored. */
export const CACHE_MAX_AGE_MS = ONE_DAY_MS;
/** A document with another marker is deleted instead of restored. */
export const CACHE_VERSION_MARKER = "";

// Storage errors are reported by the storage helpers; the cache carries on in memory.
const cacheStorage = {
  getItem: (key: string) => readStorage(key),
  setItem: (key: string, value: string) => void writeStorage(key, value),
  removeItem: (key: string) => removeStorage(key),
};

/** How the cache is restored at start and saved after each change. */
export function makeCachePersistOptions(): Omit<PersistQueryClientOptions, "queryClient"> {
  return {
    persister: createSyncStoragePersister({
      storage: cacheStorage,
      key: QUERY_CACHE_KEY,
      throttleTime: CACHE_THROTTLE_MS,
    }),
    maxAge: CACHE_MAX_AGE_MS,
    buster: CACHE_VERSION_MARKER,
  };
}
