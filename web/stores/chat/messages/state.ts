// The message owner's state: the database handle and what it knows per session. Only the
// modules of the message owner use it.
import type { ChatMessage } from "@/lib/records";
import Locale from "@/locales";
import { chatEnvironment } from "../environment";
import { openMessageDb, type MessageDb, type StoredMessage } from "../message-db";

export interface PendingWrites {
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
export const orders = new Map<string, Map<string, number>>();
export const nextOrders = new Map<string, number>();
export const loads = new Map<string, Promise<ChatMessage[]>>();
/** Per session: the newest messages read ahead of the whole list, and the version they saw. */
export const newestPages = new Map<string, { version: number; messages: ChatMessage[] }>();
/** Per session: counts local changes, so a service answer that raced one is not taken. */
export const versions = new Map<string, number>();
export const pending = new Map<string, PendingWrites>();
export const chains = new Map<string, Promise<void>>();
/** Deleted sessions whose undo is still offered: kept in memory, gone from the database. */
export const setAside = new Set<string>();
/** Writes are failing: the notice has been shown. */
let failing = false;

export const cache = () => chatEnvironment().data.queryClient;
export const bump = (sessionId: string) => versions.set(sessionId, (versions.get(sessionId) ?? 0) + 1);
export const versionOf = (sessionId: string) => versions.get(sessionId) ?? 0;

/**
 * Opens the database and runs `beforeUse` (the migration of the older stored form) before
 * any read or write reaches it. The chat store calls it at start when there is something to
 * move; otherwise the first read or write opens the database (a start that shows no chat
 * does not open it at all).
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

/** The open database (undefined where there is none), once it is ready for use. */
export async function db(): Promise<MessageDb | undefined> {
  if (database && openedFrom !== globalThis.indexedDB) forget();
  if (!database) void startMessageDb();
  await ready;
  return database;
}

/** The database handle, as opened (for closing it). */
export function openedDatabase(): Promise<MessageDb | undefined> | undefined {
  return database;
}

/** Forgets what this run knew (tests start each case afresh). */
export function forget() {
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

/** A write failed: say so once, until writes work again. */
export function noteWriteFailure() {
  if (failing) return;
  failing = true;
  chatEnvironment().showToast(Locale.Sync.MessagesNotSaved);
}

/** A write worked: a later failure is told again. */
export function noteWriteWorked() {
  if (!failing) return;
  failing = false;
  console.info("[MessageDb] messages are saved again");
}
