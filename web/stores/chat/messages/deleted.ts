// The messages of deleted sessions: set aside while the undo is offered, put back by the
// undo, and forgotten after it, or when the session list is replaced.
import { chatMessagesKey, QueryKeys } from "@/clients/query-client";
import { bump, cache, chains, db, nextOrders, orders, pending, setAside } from "./state";
import { cachedMessages, loadSessionMessages } from "./reads";
import { replaceSessionMessages } from "./changes";
import { dropPending, enqueue } from "./writes";

/** Forgets a deleted session's messages, here and in the database. */
export function dropSessionMessages(sessionId: string): Promise<void> {
  bump(sessionId);
  setAside.delete(sessionId);
  orders.delete(sessionId);
  nextOrders.delete(sessionId);
  dropPending(sessionId);
  cache().removeQueries({ queryKey: chatMessagesKey(sessionId), exact: true });
  return enqueue(sessionId, (open) => open.removeSession(sessionId));
}

/**
 * A session was deleted and its undo is offered: its messages leave the database at once
 * (a quit now leaves nothing behind) and stay in memory only, changes included, until
 * `restoreSessionMessages` puts them back or `dropSessionMessages` forgets them.
 */
export async function setAsideSessionMessages(sessionId: string): Promise<void> {
  await db();
  setAside.add(sessionId);
  dropPending(sessionId);
  // Read first: the undo needs them, and a session never opened has them only stored.
  await loadSessionMessages(sessionId);
  if (!setAside.has(sessionId)) return;
  await enqueue(sessionId, (open) => open.removeSession(sessionId));
}

/** The undo of a delete: the messages kept in memory are stored again. */
export async function restoreSessionMessages(sessionId: string): Promise<void> {
  if (!setAside.delete(sessionId)) return;
  const list = cachedMessages(sessionId);
  if (list) await replaceSessionMessages(sessionId, list);
}

/**
 * The session list was replaced (sign-out, sign-in): the messages of every session not in
 * `keep` are forgotten, here and in the database, including those a session deleted
 * earlier may have left there.
 */
export async function keepOnlySessionMessages(keep: readonly string[]): Promise<void> {
  const kept = new Set(keep);
  const known = new Set([...orders.keys(), ...pending.keys(), ...setAside, ...cachedSessionIds()]);
  await Promise.all([...known].filter((id) => !kept.has(id)).map((id) => dropSessionMessages(id).catch(() => {})));
  await Promise.all([...chains.values()]);
  const open = await db();
  try {
    await open?.removeSessionsExcept(kept);
  } catch (error) {
    console.error("[MessageDb] removing the messages of removed sessions failed", error);
  }
}

function cachedSessionIds(): string[] {
  return cache()
    .getQueryCache()
    .findAll({ queryKey: [QueryKeys.ChatMessages] })
    .map((query) => query.queryKey[1])
    .filter((id): id is string => typeof id === "string");
}
