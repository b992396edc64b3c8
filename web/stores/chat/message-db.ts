// The one IndexedDB database of the front end and its schema. Message bodies and their
// pictures live here because local storage holds only a few megabytes (WebKitGTK gives
// the app's origin about 4.86 M ASCII or 1.54 M Chinese characters); the settings stores
// and the session list stay in local storage.
import type { ChatMessage } from "@/lib/records";

export const MESSAGE_DB_NAME = "quorvel";
/** Raise it, and add a step to `upgrade`, whenever the stores or indexes change. */
export const MESSAGE_DB_VERSION = 2;

const MESSAGES = "messages";
const META = "meta";
const BY_SESSION = "by-session";
/** Version 2: a session's messages in their order, so its newest can be read alone. */
const BY_SESSION_ORDER = "by-session-order";

const sessionRange = (sessionId: string) => IDBKeyRange.bound([sessionId, -Infinity], [sessionId, Infinity]);

/** One message as stored: its session, its place in the session and the message itself. */
export interface StoredMessage {
  sessionId: string;
  id: string;
  /** Ascending within a session; gaps are fine (deleted messages leave them). */
  order: number;
  message: ChatMessage;
}

function upgrade(db: IDBDatabase, oldVersion: number, tx: IDBTransaction) {
  if (oldVersion < 1) {
    const messages = db.createObjectStore(MESSAGES, { keyPath: ["sessionId", "id"] });
    messages.createIndex(BY_SESSION, "sessionId");
    db.createObjectStore(META);
  }
  if (oldVersion < 2) tx.objectStore(MESSAGES).createIndex(BY_SESSION_ORDER, ["sessionId", "order"]);
}

function request<T>(req: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

function finished(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new DOMException("the transaction was aborted", "AbortError"));
  });
}

/** The message database: every call is one transaction, and a failed one rejects. */
export class MessageDb {
  constructor(private readonly db: IDBDatabase) {}

  /** The stored messages of a session, in order. */
  async load(sessionId: string): Promise<StoredMessage[]> {
    const tx = this.db.transaction(MESSAGES, "readonly");
    return (await request(tx.objectStore(MESSAGES).index(BY_SESSION_ORDER).getAll(sessionRange(sessionId)))) as StoredMessage[];
  }

  /** The newest `limit` messages of a session, in order, and how many it holds in all. */
  async newest(sessionId: string, limit: number): Promise<{ rows: StoredMessage[]; total: number }> {
    const tx = this.db.transaction(MESSAGES, "readonly");
    const index = tx.objectStore(MESSAGES).index(BY_SESSION_ORDER);
    const counted = request(index.count(sessionRange(sessionId)));
    const rows: StoredMessage[] = [];
    await new Promise<void>((resolve, reject) => {
      const cursor = index.openCursor(sessionRange(sessionId), "prev");
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at || rows.length >= limit) return resolve();
        rows.push(at.value as StoredMessage);
        at.continue();
      };
      cursor.onerror = () => reject(cursor.error);
    });
    return { rows: rows.reverse(), total: await counted };
  }

  count(sessionId: string): Promise<number> {
    const tx = this.db.transaction(MESSAGES, "readonly");
    return request(tx.objectStore(MESSAGES).index(BY_SESSION).count(IDBKeyRange.only(sessionId)));
  }

  /** Writes the given messages (new or changed) and removes the given ids, in one transaction. */
  async write(sessionId: string, put: StoredMessage[], removeIds: string[] = []): Promise<void> {
    const tx = this.db.transaction(MESSAGES, "readwrite");
    const store = tx.objectStore(MESSAGES);
    for (const row of put) store.put(row);
    for (const id of removeIds) store.delete([sessionId, id]);
    await finished(tx);
  }

  /** The session's messages become exactly `rows`. */
  async replace(sessionId: string, rows: StoredMessage[]): Promise<void> {
    const tx = this.db.transaction(MESSAGES, "readwrite");
    const store = tx.objectStore(MESSAGES);
    const keys = await request(store.index(BY_SESSION).getAllKeys(IDBKeyRange.only(sessionId)));
    for (const key of keys) store.delete(key);
    for (const row of rows) store.put(row);
    await finished(tx);
  }

  removeSession(sessionId: string): Promise<void> {
    return this.replace(sessionId, []);
  }

  /** Removes the messages of every session but those in `keep`. */
  async removeSessionsExcept(keep: ReadonlySet<string>): Promise<void> {
    const tx = this.db.transaction(MESSAGES, "readwrite");
    const store = tx.objectStore(MESSAGES);
    const keys = (await request(store.getAllKeys())) as [string, string][];
    for (const key of keys) if (!keep.has(key[0])) store.delete(key);
    await finished(tx);
  }

  async getMeta<T>(key: string): Promise<T | undefined> {
    const tx = this.db.transaction(META, "readonly");
    return (await request(tx.objectStore(META).get(key))) as T | undefined;
  }

  async setMeta(key: string, value: unknown): Promise<void> {
    const tx = this.db.transaction(META, "readwrite");
    tx.objectStore(META).put(value, key);
    await finished(tx);
  }

  close(): void {
    this.db.close();
  }
}

/** Opens (creating or upgrading) the database; rejects where IndexedDB is missing or refused. */
export function openMessageDb(factory: IDBFactory | undefined = globalThis.indexedDB): Promise<MessageDb> {
  if (!factory) return Promise.reject(new Error("IndexedDB is not available"));
  return new Promise((resolve, reject) => {
    let req: IDBOpenDBRequest;
    try {
      req = factory.open(MESSAGE_DB_NAME, MESSAGE_DB_VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    req.onupgradeneeded = (event) => upgrade(req.result, event.oldVersion, req.transaction!);
    req.onsuccess = () => {
      const db = req.result;
      // Another page with a newer build wants to upgrade: step aside rather than block it.
      db.onversionchange = () => db.close();
      resolve(new MessageDb(db));
    };
    req.onerror = () => reject(req.error);
    req.onblocked = () => console.warn("[MessageDb] waiting for another page to close the database");
  });
}
