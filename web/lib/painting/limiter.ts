/** Starts a generation at most once per interval; later callers wait their turn in order. */
export function createRequestLimiter(
  intervalMs = 500,
  now: () => number = Date.now,
  sleep: (ms: number) => Promise<void> = (ms) => new Promise((resolve) => setTimeout(resolve, ms)),
): () => Promise<void> {
  let nextSlot = -Infinity;
  return async () => {
    // The slot is taken before waiting, so callers keep the order they called in.
    const time = now();
    const start = Math.max(time, nextSlot);
    nextSlot = start + intervalMs;
    if (start > time) await sleep(start - time);
  };
}
