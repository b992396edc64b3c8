"use client";

import { useCallback, useEffect, useState } from "react";
import { cachedShareRead, runShareRead, type ShareRead as ShareReadRequest } from "@/stores/share";

// Reads of the share pages through the share store's cache, read again when the window
// regains focus. A failed read leaves no data and is not retried on its own.
export interface ShareRead<T> {
  data: T | undefined;
  failed: boolean;
  reload: () => Promise<void>;
}

export function useShareRead<T>(request: ShareReadRequest<T> | null): ShareRead<T> {
  const address = request?.address ?? null;
  const [data, setData] = useState<T | undefined>(() => (address ? cachedShareRead<T>(address) : undefined));
  const [failed, setFailed] = useState(false);

  const reload = useCallback(async () => {
    if (!request) return;
    const outcome = await runShareRead(request);
    if (outcome.ok) setData(outcome.value);
    setFailed(!outcome.ok);
    // The request is a new object on every render; the address names what it reads.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [address]);

  useEffect(() => {
    setData(address ? cachedShareRead<T>(address) : undefined);
    void reload();
    const onFocus = () => void reload();
    window.addEventListener("focus", onFocus);
    return () => window.removeEventListener("focus", onFocus);
  }, [address, reload]);

  return { data, failed, reload };
}
