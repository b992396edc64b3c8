// Changing a session's messages: shown at once (the query cache entry), stored (the write
// queue) and, for a signed-in user, saved on the service.
import { chatMessagesKey } from "@/clients/query-client";
import type { ChatMessage } from "@/lib/records";
import { chatEnvironment } from "../environment";
import { bump, cache, newestPages, orders, pending, setAside } from "./state";
import { cachedMessages, loadSessionMessages } from "./reads";
import { enqueue, queueWrite, row, setOrders, STREAM_WRITE_MS } from "./writes";

function setList(sessionId: string, change: (list: ChatMessage[]) => ChatMessage[]) {
  bump(sessionId);
  cache().setQueryData<ChatMessage[]>(chatMessagesKey(sessionId), (list) => change(list ?? []));
}

/**
 * Appends messages to the session (shown at once, stored at once) and, for a signed-in
 * user, saves them on the service.
 */
export async function appendMessages(sessionId: string, messages: ChatMessage[], options: { sync?: boolean } = {}) {
  await loadSessionMessages(sessionId);
  setList(sessionId, (list) => [...list, ...messages]);
  queueWrite(sessionId, messages.map((message) => row(sessionId, message)), [], 0);
  if (options.sync !== false) saveOnService(sessionId, messages);
}

// A session deleted while its undo is offered is gone from the service: a message saved
// there now would outlive the delete. The undo saves the session's messages as they are then.
function saveOnService(sessionId: string, messages: ChatMessage[]) {
  if (setAside.has(sessionId)) return;
  for (const message of messages) void chatEnvironment().data.saveMessage({ ...message, sessionId });
}

/**
 * Puts new versions of messages in place of those with the same ids. A streaming update
 * is stored at most every `STREAM_WRITE_MS` (only the changed message is written); any
 * other update is stored at once and, when `sync` is set, saved on the service. Returns
 * whether any of them was still there: a message deleted meanwhile (a reply that streamed
 * on after a delete or a retry, or in a deleted session) stays deleted.
 */
export function updateMessages(
  sessionId: string,
  changed: ChatMessage[],
  options: { streaming?: boolean; sync?: boolean } = {},
): boolean {
  const list = cachedMessages(sessionId);
  if (!list) return updateWhenLoaded(sessionId, changed, options);
  const byId = new Map(changed.map((message) => [message.id, message]));
  const found: ChatMessage[] = [];
  const next = list.slice();
  // Walk from the end: the message that changes is nearly always the newest.
  for (let i = next.length - 1; i >= 0 && found.length < byId.size; i--) {
    const replacement = byId.get(next[i].id);
    if (replacement) {
      next[i] = replacement;
      found.push(replacement);
    }
  }
  if (found.length === 0) return false;
  setList(sessionId, () => next);
  queueWrite(sessionId, found.map((message) => row(sessionId, message)), [], options.streaming ? STREAM_WRITE_MS : 0);
  if (options.sync) saveOnService(sessionId, found);
  return true;
}

// A long session shows its newest messages while the whole list is still read; a change to
// one of those (an edit, a finished retry) is made once the list is there.
function updateWhenLoaded(sessionId: string, changed: ChatMessage[], options: { streaming?: boolean; sync?: boolean }): boolean {
  const drawn = newestPages.get(sessionId)?.messages;
  if (!drawn || !changed.some((message) => drawn.some((shown) => shown.id === message.id))) return false;
  void loadSessionMessages(sessionId).then(() => updateMessages(sessionId, changed, options));
  return true;
}

/** Removes messages from the session, here and (signed in) on the service. */
export async function removeMessages(sessionId: string, ids: string[], options: { sync?: boolean } = {}) {
  await loadSessionMessages(sessionId);
  const gone = new Set(ids);
  setList(sessionId, (list) => list.filter((message) => !gone.has(message.id)));
  for (const id of ids) orders.get(sessionId)?.delete(id);
  queueWrite(sessionId, [], ids, 0);
  if (options.sync !== false) {
    await Promise.all(ids.map((id) => chatEnvironment().data.deleteMessage({ id })));
  }
}

/** The session's messages become `list` (an answer of the service, a test's fixture). */
export function replaceSessionMessages(sessionId: string, list: ChatMessage[]): Promise<void> {
  bump(sessionId);
  setOrders(sessionId, list.map((message, order) => ({ id: message.id, order })));
  cache().setQueryData(chatMessagesKey(sessionId), list);
  pending.delete(sessionId);
  return enqueue(sessionId, async (open) => {
    await open.replace(sessionId, list.map((message, index) => ({ sessionId, id: message.id, order: index, message })));
  });
}

/** A test's and the repair's way in: the list as given, stored as it is. */
export const setCachedMessages = (sessionId: string, list: ChatMessage[]) => void replaceSessionMessages(sessionId, list);
