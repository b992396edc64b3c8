// Local storage behind calls that never throw. A webview may refuse storage
// outright (privacy settings), run out of quota, or hold text another build wrote;
// none of that may break a page, and a failed write must not cost what is in memory.

export interface StorageWriteFailure {
  key: string;
  error: unknown;
}

type FailureListener = (failure: StorageWriteFailure) => void;

const failingKeys = new Map<string, unknown>();
const listeners = new Set<FailureListener>();

/** The page's local storage, or undefined where there is none (server render) or it is refused. */
export function getLocalStorage(): Storage | undefined {
  try {
    return typeof globalThis.localStorage === "undefined" ? undefined : globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export type StorageRead = { ok: true; text: string | null } | { ok: false };

/**
 * The text under `key` (null when absent), or not ok when storage refused the read; a
 * caller must then not overwrite the key, since what it holds may be perfectly good.
 */
export function tryReadStorage(key: string): StorageRead {
  const storage = getLocalStorage();
  if (!storage) return { ok: true, text: null };
  try {
    return { ok: true, text: storage.getItem(key) };
  } catch (error) {
    console.error(`[Storage] could not read "${key}"`, error);
    return { ok: false };
  }
}

/** The text under `key`; null when absent or when storage cannot be read. */
export function readStorage(key: string): string | null {
  const read = tryReadStorage(key);
  return read.ok ? read.text : null;
}

/**
 * Writes `text` under `key`; false when storage refused it. The first failure of a key
 * is logged once until a write of that key succeeds again, and listeners hear once when
 * storage goes from accepting every write to refusing some.
 */
export function writeStorage(key: string, text: string): boolean {
  const storage = getLocalStorage();
  if (!storage) return false;
  try {
    storage.setItem(key, text);
  } catch (error) {
    noteWriteFailure(key, error);
    return false;
  }
  failingKeys.delete(key);
  return true;
}

/** Removes `key`; a storage that refuses is logged and otherwise ignored. */
export function removeStorage(key: string): void {
  const storage = getLocalStorage();
  if (!storage) return;
  try {
    storage.removeItem(key);
  } catch (error) {
    console.error(`[Storage] could not remove "${key}"`, error);
  }
}

/**
 * Calls `listener` when saving starts to fail (for a toast). A listener that subscribes
 * while writes are already failing hears about it at once, so a failure at start-up,
 * before the interface is mounted, is not missed.
 */
export function onStorageWriteFailure(listener: FailureListener): () => void {
  listeners.add(listener);
  const first = failingKeys.entries().next();
  if (!first.done) listener({ key: first.value[0], error: first.value[1] });
  return () => {
    listeners.delete(listener);
  };
}

function noteWriteFailure(key: string, error: unknown) {
  if (failingKeys.has(key)) return;
  const wasHealthy = failingKeys.size === 0;
  failingKeys.set(key, error);
  console.error(
    `[Storage] could not save "${key}"; the change stays in memory and is saved with the next change that fits`,
    error,
  );
  if (wasHealthy) listeners.forEach((listener) => listener({ key, error }));
}
