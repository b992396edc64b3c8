// The one owner of a session's messages. It reads and writes the message database, feeds
// the shared query cache (entry "chat-messages" + session id) that the screens watch, and
// sends the changes of a signed-in user to the chat service. Nothing else writes either.
import { chatMessagesKey, QueryKeys } from "@/clients/query-client";
import type { ChatMessage, ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { chatEnvironment } from "./environment";
import { openMessageDb, type MessageDb, type StoredMessage } from "./message-db";

/** While a reply streams, its text is written at most this often. */
export const STREAM_WRITE_MS = 250;
/** A refused write is tried again after this long (and with the next change). */
export const RETRY_WRITE_MS = 3000;
/** A session's list is asked of the service again after this long. */
export const SERVICE_FRESHNESS_MS = 86_400_000;

const fetchedAtKey = (sessionId: string) => `fetched-at:${sessionId}`;

interface PendingWrites {
  put: Map<string, StoredMessage>;
  remove: Set<string>;
  timer?: ReturnType<typeof setTimeout>;
  due: number;
}

let database: Promise<MessageDb | undefined> | undefined;
/** The IndexedDB the database was opened from; another one (a test's fresh one) starts afresh. */
let openedFrom: IDBFactory | undefined;
let ready: Promise<void> = Promise.resolve();
/** Per session: each message's place, as stored, and the place the next new one takes. */
const orders = new Map<string, Map<string, number>>();
const nextOrders = new Map<string, number>();
const loads = new Map<string, Promise<ChatMessage[]>>();
/** Per session: the newest messages read ahead of the whole list, and the version they saw. */
const newestPages = new Map<string, { version: number; messages: ChatMessage[] }>();
/** Per session: counts local changes, so a service answer that raced one is not taken. */
const versions = new Map<string, number>();
const pending = new Map<string, PendingWrites>();
const chains = new Map<string, Promise<void>>();
/** Deleted sessions whose undo is still offered: kept in memory, gone from the database. */
const setAside = new Set<string>();
let failing = false;

const cache = () => chatEnvironment().data.queryClient;
const bump = (sessionId: string) => versions.set(sessionId, (versions.get(sessionId) ?? 0) + 1);

/**
 * Opens the database and runs `beforeUse` (the migration of the older stored form) before
 * any read or write reaches it. Called once at start by the chat store.
 */
export function startMessageDb(beforeUse: (db: MessageDb) => Promise<void> = async () => {}): Promise<void> {
  openedFrom = globalThis.indexedDB;
  if (!openedFrom && typeof window === "undefined") {
    // Rendering the pages ahead of time: there is nothing to store and no one to tell.
    database = Promise.resolve(undefined);
    ready = Promise.resolve();
    return ready;
  }
  database = openMessageDb(openedFrom).catch((error: unknown) => {
    console.error("[MessageDb] the message database cannot be opened; messages are kept in memory only", error);
    noteWriteFailure();
    return undefined;
  });
  ready = database.then(async (db) => {
    if (!db) return;
    try {
      await beforeUse(db);
    } catch (error) {
      console.error("[MessageDb] preparing the message database failed", error);
    }
  });
  return ready;
}

/** Resolves when the database is open and the older stored form has been moved into it. */
export function messagesReady(): Promise<void> {
  return ready;
}

async function db(): Promise<MessageDb | undefined> {
  if (database && openedFrom !== globalThis.indexedDB) forget();
  if (!database) void startMessageDb();
  await ready;
  return database;
}

/** Closes the database and forgets what this run knew (tests start each case afresh). */
export async function closeMessageDb(): Promise<void> {
  await flushMessageWrites();
  const open = await database?.catch(() => undefined);
  open?.close();
  forget();
}

function forget() {
  database = undefined;
  openedFrom = undefined;
  ready = Promise.resolve();
  orders.clear();
  nextOrders.clear();
  loads.clear();
  newestPages.clear();
  versions.clear();
  pending.clear();
  chains.clear();
  setAside.clear();
  failing = false;
}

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
  const drawn = early && early.version === (versions.get(sessionId) ?? 0) ? new Map(early.messages.map((m) => [m.id, m])) : undefined;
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
  const version = versions.get(sessionId) ?? 0;
  let page: { rows: StoredMessage[]; total: number };
  try {
    page = await open.newest(sessionId, limit);
  } catch (error) {
    console.error("[MessageDb] reading a session's newest messages failed", error);
    return undefined;
  }
  if (cachedMessages(sessionId) || (versions.get(sessionId) ?? 0) !== version) return undefined;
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

function setOrders(sessionId: string, rows: Pick<StoredMessage, "id" | "order">[]) {
  orders.set(sessionId, new Map(rows.map((row) => [row.id, row.order])));
  nextOrders.set(sessionId, rows.reduce((next, row) => Math.max(next, row.order + 1), 0));
}

function orderOf(sessionId: string, id: string): number {
  let known = orders.get(sessionId);
  if (!known) orders.set(sessionId, (known = new Map()));
  let order = known.get(id);
  if (order === undefined) {
    order = nextOrders.get(sessionId) ?? 0;
    nextOrders.set(sessionId, order + 1);
    known.set(id, order);
  }
  return order;
}

function row(sessionId: string, message: ChatMessage): StoredMessage {
  return { sessionId, id: message.id, order: orderOf(sessionId, message.id), message };
}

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
  if (!list) return false;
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

function dropPending(sessionId: string) {
  const writes = pending.get(sessionId);
  if (writes?.timer) clearTimeout(writes.timer);
  pending.delete(sessionId);
}

/**
 * Asks the service for a session's messages when the user is signed in and the last answer
 * is older than a day. Only a successful answer replaces the local list; a failure (or no
 * token) keeps it, and a local change made meanwhile wins over the answer.
 */
export async function refreshFromService(sessionId: string, now = Date.now()): Promise<void> {
  const { data } = chatEnvironment();
  if (!data.signedIn()) return;
  await loadSessionMessages(sessionId);
  const open = await db();
  const fetchedAt = (await open?.getMeta<number>(fetchedAtKey(sessionId)).catch(() => undefined)) ?? 0;
  if (now - fetchedAt < SERVICE_FRESHNESS_MS) return;
  const version = versions.get(sessionId) ?? 0;
  const answer = await data.getMessages(sessionId);
  if (!answer.ok) return;
  if ((versions.get(sessionId) ?? 0) !== version) return;
  await replaceSessionMessages(sessionId, answer.value);
  await open?.setMeta(fetchedAtKey(sessionId), now).catch(() => undefined);
}

/** After sign-in: the sessions from the service that came with their messages keep them. */
export async function adoptServiceMessages(sessions: Pick<ChatSession, "id" | "messages">[], now = Date.now()) {
  for (const session of sessions) {
    if (!Array.isArray(session.messages) || session.messages.length === 0) continue;
    await replaceSessionMessages(session.id, session.messages);
    const open = await db();
    await open?.setMeta(fetchedAtKey(session.id), now).catch(() => undefined);
  }
}

function queueWrite(sessionId: string, put: StoredMessage[], remove: string[], delay: number) {
  if (setAside.has(sessionId)) return;
  let writes = pending.get(sessionId);
  if (!writes) pending.set(sessionId, (writes = { put: new Map(), remove: new Set(), due: Infinity }));
  for (const stored of put) {
    writes.put.set(stored.id, stored);
    writes.remove.delete(stored.id);
  }
  for (const id of remove) {
    writes.put.delete(id);
    writes.remove.add(id);
  }
  if (delay === 0) {
    // Started in this task, before the screens draw the change: a finished reply is on its
    // way to the database before it shows as finished.
    void flushSession(sessionId);
    return;
  }
  const due = Date.now() + delay;
  if (due >= writes.due) return;
  writes.due = due;
  if (writes.timer) clearTimeout(writes.timer);
  const batch = writes;
  writes.timer = setTimeout(() => {
    batch.timer = undefined;
    void flushSession(sessionId);
  }, delay);
}

function enqueue(sessionId: string, work: (db: MessageDb) => Promise<void>): Promise<void> {
  const previous = chains.get(sessionId) ?? Promise.resolve();
  const next = previous.then(async () => {
    const open = await db();
    if (open) await work(open);
  });
  const settled = next.catch(() => {});
  chains.set(sessionId, settled);
  return next;
}

async function flushSession(sessionId: string): Promise<void> {
  const writes = pending.get(sessionId);
  if (!writes) return chains.get(sessionId);
  pending.delete(sessionId);
  if (writes.timer) clearTimeout(writes.timer);
  const put = [...writes.put.values()];
  const remove = [...writes.remove];
  try {
    await enqueue(sessionId, (open) => open.write(sessionId, put, remove));
    if (failing) {
      failing = false;
      console.info("[MessageDb] messages are saved again");
    }
  } catch (error) {
    console.error("[MessageDb] saving messages failed; they stay in memory and are tried again", error);
    // Back in the queue under anything newer, and tried again shortly.
    const newer = pending.get(sessionId);
    queueWrite(sessionId, put.filter((stored) => !newer?.put.has(stored.id)), remove, RETRY_WRITE_MS);
    noteWriteFailure();
  }
}

function noteWriteFailure() {
  if (failing) return;
  failing = true;
  chatEnvironment().showToast(Locale.Sync.MessagesNotSaved);
}

/** Stores every change still waiting (streamed text included); the page calls it when hidden. */
export async function flushMessageWrites(): Promise<void> {
  await Promise.all([...pending.keys()].map((sessionId) => flushSession(sessionId)));
  await Promise.all([...chains.values()]);
}
