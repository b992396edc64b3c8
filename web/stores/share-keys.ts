// The delete keys of conversations this browser published. The service gives each key once, at
// publishing; it is worth keeping only while the conversation can still be deleted.
import { readStorage, writeStorage } from "./storage";

export const SHARE_DELETE_KEYS = "share-delete-keys";
/** Somewhat longer than the service's window, so a slow clock never drops a live key. */
const KEEP_MS = 10 * 60_000;

type Keys = Record<string, { key: string; at: number }>;

function readKeys(): Keys {
  try {
    const parsed: unknown = JSON.parse(readStorage(SHARE_DELETE_KEYS) ?? "{}");
    return typeof parsed === "object" && parsed !== null ? (parsed as Keys) : {};
  } catch {
    return {};
  }
}

export function rememberDeleteKey(id: string, key: string, now = Date.now()): void {
  const kept = Object.fromEntries(Object.entries(readKeys()).filter(([, entry]) => now - (entry?.at ?? 0) < KEEP_MS));
  kept[id] = { key, at: now };
  writeStorage(SHARE_DELETE_KEYS, JSON.stringify(kept));
}

export function deleteKeyFor(id: string): string | undefined {
  const entry = readKeys()[id];
  return typeof entry?.key === "string" ? entry.key : undefined;
}

export function forgetDeleteKey(id: string): void {
  const keys = readKeys();
  delete keys[id];
  writeStorage(SHARE_DELETE_KEYS, JSON.stringify(keys));
}
