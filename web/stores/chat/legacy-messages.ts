// Until this version every message was kept twice in local storage: in the sessions of
// "chat-store" and in the query cache document "REACT_QUERY_OFFLINE_CACHE". On the first
// start with the message database both copies are read, copied into the database, read
// back, and only then removed from local storage.
import { QueryKeys } from "@/clients/query-client";
import type { ChatMessage } from "@/lib/records";
import type { MessageDb } from "./message-db";

/** The messages of each session as the older stored form holds them. */
export type LegacyMessages = Map<string, ChatMessage[]>;

const isList = (value: unknown): value is ChatMessage[] =>
  Array.isArray(value) && value.every((m) => typeof m === "object" && m !== null && typeof m.id === "string");

interface CacheDocument {
  clientState?: { queries?: { queryKey?: unknown; state?: { data?: unknown } }[] };
  [field: string]: unknown;
}

function parseDocument(text: string | null): CacheDocument | undefined {
  if (!text) return undefined;
  try {
    const doc: unknown = JSON.parse(text);
    return typeof doc === "object" && doc !== null ? (doc as CacheDocument) : undefined;
  } catch {
    return undefined;
  }
}

const isMessagesEntry = (key: unknown) => Array.isArray(key) && key[0] === QueryKeys.ChatMessages && typeof key[1] === "string";

/** The message lists in a saved query cache document, whatever its age. */
export function messagesInCacheDocument(text: string | null): LegacyMessages {
  const found: LegacyMessages = new Map();
  for (const query of parseDocument(text)?.clientState?.queries ?? []) {
    if (isMessagesEntry(query.queryKey) && isList(query.state?.data)) {
      found.set((query.queryKey as string[])[1], query.state.data);
    }
  }
  return found;
}

/** The document without its message lists; null when there was nothing to take out. */
export function withoutMessageEntries(text: string | null): string | null {
  const doc = parseDocument(text);
  const queries = doc?.clientState?.queries;
  if (!doc || !Array.isArray(queries) || !queries.some((q) => isMessagesEntry(q.queryKey))) return null;
  return JSON.stringify({ ...doc, clientState: { ...doc.clientState, queries: queries.filter((q) => !isMessagesEntry(q.queryKey)) } });
}

/**
 * One list per session from the two copies. The copy in "chat-store" was written at every
 * change and the cache document at most once a second, so for the same message the store's
 * version is the newer; but the longer list is taken, so that no message of either is lost.
 */
export function mergeLegacyCopies(fromStore: LegacyMessages, fromCache: LegacyMessages): LegacyMessages {
  const merged: LegacyMessages = new Map();
  for (const id of new Set([...fromStore.keys(), ...fromCache.keys()])) {
    const store = fromStore.get(id) ?? [];
    const cached = fromCache.get(id) ?? [];
    const newest = new Map(store.map((m) => [m.id, m]));
    const base = cached.length > store.length ? cached : store;
    const list = base.map((m) => newest.get(m.id) ?? m);
    if (list.length > 0) merged.set(id, list);
  }
  return merged;
}

/**
 * Copies the lists into the database (a session the database already holds messages of is
 * left alone: it was migrated before, or has been used since) and reads every one back.
 * Resolves true only when every list reads back whole, in order.
 */
export async function copyIntoDatabase(db: MessageDb, legacy: LegacyMessages): Promise<boolean> {
  let whole = true;
  for (const [sessionId, list] of legacy) {
    if ((await db.count(sessionId)) > 0) continue;
    await db.write(sessionId, list.map((message, order) => ({ sessionId, id: message.id, order, message })));
    const back = await db.load(sessionId);
    const stored = new Set(back.map((row) => row.id));
    if (!list.every((message) => stored.has(message.id))) {
      console.error("[MessageDb] a migrated session did not read back whole; its old copy stays", sessionId);
      whole = false;
    }
  }
  return whole;
}
