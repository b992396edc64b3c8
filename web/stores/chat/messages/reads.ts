// Reading a session's messages: from the query cache entry the screens watch, or from
// the database, whole or its newest part first.
import { chatMessagesKey } from "@/clients/query-client";
import type { ChatMessage, ChatSession } from "@/lib/records";
import type { StoredMessage } from "../message-db";
import { cache, db, loads, newestPages, versionOf } from "./state";
import { setOrders } from "./writes";

/** The list the screens show, or undefined while it has not been loaded. */
export function cachedMessages(sessionId: string): ChatMessage[] | undefined {
  return cache().getQueryData<ChatMessage[]>(chatMessagesKey(sessionId));
}

/** The session's messages as loaded so far (empty before the first load). */
export function sessionMessages(session: Pick<ChatSession, "id" | "messages">): ChatMessage[] {
  return cachedMessages(session.id) ?? (Array.isArray(session.messages) ? session.messages : []);
}

/** The session's messages, from memory or the database; the list is then in the cache. */
export function loadSessionMessages(sessionId: string): Promise<ChatMessage[]> {
  const cached = cachedMessages(sessionId);
  if (cached) return Promise.resolve(cached);
  let load = loads.get(sessionId);
  if (!load) {
    load = readStored(sessionId).finally(() => loads.delete(sessionId));
    loads.set(sessionId, load);
  }
  return load;
}

async function readStored(sessionId: string): Promise<ChatMessage[]> {
  const open = await db();
  let rows: StoredMessage[] = [];
  if (open) {
    try {
      rows = await open.load(sessionId);
    } catch (error) {
      console.error("[MessageDb] reading a session's messages failed", error);
    }
  }
  return takeRows(sessionId, rows);
}

/** The rows read become the session's list, unless a change made while they were read is already there. */
function takeRows(sessionId: string, rows: StoredMessage[]): ChatMessage[] {
  const cached = cachedMessages(sessionId);
  if (cached) return cached;
  // The newest ones may already be drawn from an earlier read: keep those objects when
  // nothing changed in between, so the view need not draw them again.
  const early = newestPages.get(sessionId);
  newestPages.delete(sessionId);
  const drawn = early && early.version === versionOf(sessionId) ? new Map(early.messages.map((m) => [m.id, m])) : undefined;
  setOrders(sessionId, rows);
  const list = rows.map((row) => drawn?.get(row.id) ?? row.message);
  cache().setQueryData(chatMessagesKey(sessionId), list);
  return list;
}

/** The newest messages of a session not loaded yet, and how many it holds in all. */
export interface NewestMessages {
  messages: ChatMessage[];
  total: number;
}

/**
 * Reads the newest `limit` messages of a session whose list is not loaded, so a view can
 * draw them before the whole list is read. Undefined when the list is loaded (now or by
 * this read, when the session holds no more than `limit`) or cannot be read ahead.
 */
export async function loadNewestMessages(sessionId: string, limit: number): Promise<NewestMessages | undefined> {
  if (cachedMessages(sessionId)) return undefined;
  const open = await db();
  if (!open) return undefined;
  const version = versionOf(sessionId);
  let page: { rows: StoredMessage[]; total: number };
  try {
    page = await open.newest(sessionId, limit);
  } catch (error) {
    console.error("[MessageDb] reading a session's newest messages failed", error);
    return undefined;
  }
  if (cachedMessages(sessionId) || versionOf(sessionId) !== version) return undefined;
  if (page.rows.length >= page.total) {
    takeRows(sessionId, page.rows);
    return undefined;
  }
  const messages = page.rows.map((row) => row.message);
  newestPages.set(sessionId, { version, messages });
  return { messages, total: page.total };
}

/** How many messages a session holds, without loading their bodies when they are not loaded. */
export async function countSessionMessages(sessionId: string): Promise<number> {
  const cached = cachedMessages(sessionId);
  if (cached) return cached.length;
  const open = await db();
  if (!open) return 0;
  try {
    return await open.count(sessionId);
  } catch {
    return 0;
  }
}
