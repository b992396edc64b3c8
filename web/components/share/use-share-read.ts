"use client";

import { useCallback, useEffect, useState } from "react";

// Reads of the share pages, cached per address for the page's life and read again when the
// window regains focus. A failed read leaves no data and is not retried on its own.
const cache = new Map<string, unknown>();

export interface ShareRead<T> {
  data: T | undefined;
  failed: boolean;
  reload: () => Promise<void>;
}

export function useShareRead<T>(address: string | null, read: () => Promise<T>): ShareRead<T> {
  const [data, setData] = useState<T | undefined>(() => (address ? (cache.get(address) as T | undefined) : undefined));
  const [failed, setFailed] = useState(false);

  const reload = useCallback(async () => {
    if (!address) return;
    try {
      const value = await read();
      cache.set(address, value);
      setData(value);
      setFailed(false);
    } catch (error) {
      console.error("[Share] read failed", error);
      setFailed(true);
    }
    // `read` is a new closure on every render; the address names what it reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address]);

  useEffect(() => {
    setData(address ? (cache.get(address) as T | undefined) : undefined);
    void reload();
    const onFocus = () => void reload();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [address, reload]);

  return { data, failed, reload };
}

/** Forgets cached reads, for tests. */
export function clearShareReads(): void {
  cache.clear();
}
