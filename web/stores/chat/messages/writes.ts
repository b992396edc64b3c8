// The message owner's writes to the database: per session, changes wait in one batch
// (streamed text at most every `STREAM_WRITE_MS`) and run one after another; a refused
// write stays queued and is tried again.
import type { ChatMessage } from "@/lib/records";
import type { MessageDb, StoredMessage } from "../message-db";
import { chains, db, forget, nextOrders, noteWriteFailure, noteWriteWorked, openedDatabase, orders, pending, setAside } from "./state";

/** While a reply streams, its text is written at most this often. */
export const STREAM_WRITE_MS = 250;
/** A refused write is tried again after this long (and with the next change). */
export const RETRY_WRITE_MS = 3000;

export function setOrders(sessionId: string, rows: Pick<StoredMessage, "id" | "order">[]) {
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

/** The stored form of a message, in its place in the session. */
export function row(sessionId: string, message: ChatMessage): StoredMessage {
  return { sessionId, id: message.id, order: orderOf(sessionId, message.id), message };
}

/** Queues a write of `put` and a removal of `remove`, due after `delay` (0: now). */
export function queueWrite(sessionId: string, put: StoredMessage[], remove: string[], delay: number) {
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

/** Runs `work` on the database after every write of the session queued before it. */
export function enqueue(sessionId: string, work: (db: MessageDb) => Promise<void>): Promise<void> {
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
    noteWriteWorked();
  } catch (error) {
    console.error("[MessageDb] saving messages failed; they stay in memory and are tried again", error);
    // Back in the queue under anything newer, and tried again shortly.
    const newer = pending.get(sessionId);
    queueWrite(sessionId, put.filter((stored) => !newer?.put.has(stored.id)), remove, RETRY_WRITE_MS);
    noteWriteFailure();
  }
}

/** Forgets the session's writes still waiting. */
export function dropPending(sessionId: string) {
  const writes = pending.get(sessionId);
  if (writes?.timer) clearTimeout(writes.timer);
  pending.delete(sessionId);
}

/** Stores every change still waiting (streamed text included); the page calls it when hidden. */
export async function flushMessageWrites(): Promise<void> {
  await Promise.all([...pending.keys()].map((sessionId) => flushSession(sessionId)));
  await Promise.all([...chains.values()]);
}

/** Closes the database and forgets what this run knew (tests start each case afresh). */
export async function closeMessageDb(): Promise<void> {
  await flushMessageWrites();
  const open = await openedDatabase()?.catch(() => undefined);
  open?.close();
  forget();
}
