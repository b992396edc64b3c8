// The message owner against a real (in-memory) IndexedDB and a small chat service.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { DATA_PATH, type ChatDataClient } from "@/clients/chat-data";
import { setToken, setUpChatService } from "@/stores/chat-service.fixture";
import { makeMessage, type ChatMessage } from "@/lib/records";
import Locale from "@/locales";
import { setChatEnvironment } from "./environment";
import { MESSAGE_DB_NAME, MessageDb, openMessageDb } from "./message-db";
import {
  appendMessages,
  cachedMessages,
  closeMessageDb,
  flushMessageWrites,
  loadNewestMessages,
  loadSessionMessages,
  refreshFromService,
  removeMessages,
  STREAM_WRITE_MS,
  updateMessages,
} from "./messages";

const harness = setUpChatService("tok");
const { service } = harness;
const toast = vi.fn();
let restore: () => void;

const useClient = (client: ChatDataClient) => {
  restore?.();
  restore = setChatEnvironment({ data: client, showToast: toast });
};
const message = (id: string, content = id, extra: Partial<ChatMessage> = {}) =>
  ({ ...makeMessage({ sessionId: "s1", content, ...extra }), id }) as ChatMessage;
const contents = (list: ChatMessage[] | undefined) => list?.map((m) => m.content);

/** What the database holds for the session, read by a connection of its own. */
async function stored(sessionId = "s1"): Promise<unknown[]> {
  const db = await openMessageDb();
  try {
    return (await db.load(sessionId)).map((row) => row.message.content);
  } finally {
    db.close();
  }
}

beforeEach(() => {
  toast.mockReset();
  useClient(harness.client);
});
afterEach(async () => {
  await closeMessageDb();
  restore();
  vi.restoreAllMocks();
});

describe("the messages of a session", () => {
  it("survive a restart: appended, streamed, finished, edited and deleted", async () => {
    await appendMessages("s1", [message("q", "question"), message("r", "", { streaming: true })]);
    updateMessages("s1", [message("r", "par", { streaming: true })], { streaming: true });
    updateMessages("s1", [message("r", "partial answer", { streaming: true })], { streaming: true });
    updateMessages("s1", [message("r", "the whole answer")]);
    await appendMessages("s1", [message("q2", "second"), message("r2", "gone")]);
    await removeMessages("s1", ["r2"]);
    await flushMessageWrites();

    await closeMessageDb();
    harness.cache.clear();
    expect(cachedMessages("s1")).toBeUndefined();
    expect(contents(await loadSessionMessages("s1"))).toEqual(["question", "the whole answer", "second"]);
  });

  it("store a finished reply at once, not after a throttle", async () => {
    await appendMessages("s1", [message("r", "", { streaming: true })], { sync: false });
    updateMessages("s1", [message("r", "streamed", { streaming: true })], { streaming: true });
    updateMessages("s1", [message("r", "finished")]);
    // No flush: a quit 200 ms after the finish must find it stored.
    await vi.waitFor(async () => expect(await stored()).toEqual(["finished"]), { timeout: 200, interval: 20 });
  });

  it("write only the changed message, at most every few hundred milliseconds, while a reply streams", { timeout: 20_000 }, async () => {
    const history = Array.from({ length: 500 }, (_, i) => message(`m${i}`));
    await appendMessages("s1", [...history, message("r", "", { streaming: true })], { sync: false });
    await flushMessageWrites();
    const write = vi.spyOn(MessageDb.prototype, "write");

    const started = Date.now();
    for (let frame = 1; frame <= 30; frame++) {
      updateMessages("s1", [message("r", "x".repeat(frame), { streaming: true })], { streaming: true });
      await new Promise((resolve) => setTimeout(resolve, 16));
    }
    await flushMessageWrites();
    const elapsed = Date.now() - started;

    expect(write.mock.calls.length).toBeLessThanOrEqual(Math.ceil(elapsed / STREAM_WRITE_MS) + 1);
    expect(write.mock.calls.every(([, rows]) => rows.length === 1 && rows[0].id === "r")).toBe(true);
    expect((await stored()).at(-1)).toBe("x".repeat(30));
  });

  it("keep a refused write in memory, say so once, and store it when writing works again", async () => {
    const refuse = vi
      .spyOn(MessageDb.prototype, "write")
      .mockRejectedValue(new DOMException("the quota has been exceeded", "QuotaExceededError"));
    vi.spyOn(console, "error").mockImplementation(() => {});
    await appendMessages("s1", [message("a", "first")], { sync: false });
    await flushMessageWrites();
    await appendMessages("s1", [message("b", "second")], { sync: false });
    await flushMessageWrites();

    expect(contents(cachedMessages("s1"))).toEqual(["first", "second"]);
    expect(toast).toHaveBeenCalledTimes(1);
    expect(toast).toHaveBeenCalledWith(Locale.Sync.MessagesNotSaved);
    expect(await stored()).toEqual([]);

    refuse.mockRestore();
    await flushMessageWrites();
    expect(await stored()).toEqual(["first", "second"]);
  });
});

describe("a long session read newest first", () => {
  /** A database of the first schema (no order index) holding `count` messages of "s1", stored out of order. */
  async function firstSchemaDatabase(count: number) {
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const req = indexedDB.open(MESSAGE_DB_NAME, 1);
      req.onupgradeneeded = () => {
        req.result.createObjectStore("messages", { keyPath: ["sessionId", "id"] }).createIndex("by-session", "sessionId");
        req.result.createObjectStore("meta");
      };
      req.onsuccess = () => resolve(req.result);
      req.onerror = () => reject(req.error);
    });
    const tx = db.transaction("messages", "readwrite");
    // Ids that sort against their order, and gaps left by deleted messages.
    for (let i = count - 1; i >= 0; i--) {
      tx.objectStore("messages").put({ sessionId: "s1", id: `id-${count - i}`, order: i * 3, message: message(`id-${count - i}`, `m${i}`) });
    }
    tx.objectStore("messages").put({ sessionId: "s2", id: "other", order: 1000, message: message("other") });
    await new Promise((resolve) => (tx.oncomplete = resolve));
    db.close();
  }
  const expected = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `m${from + i}`);

  it("gives the newest page of a database made before the order index, then the whole list in order", async () => {
    await firstSchemaDatabase(40);
    const page = await loadNewestMessages("s1", 30);
    expect(page?.total).toBe(40);
    expect(contents(page?.messages)).toEqual(expected(10, 40));
    expect(cachedMessages("s1")).toBeUndefined();
    expect(contents(await loadSessionMessages("s1"))).toEqual(expected(0, 40));
    // The newest part read ahead and the whole list agree, and the next message goes last.
    await appendMessages("s1", [message("new", "m40")], { sync: false });
    await flushMessageWrites();
    expect(await stored()).toEqual(expected(0, 41));
  });

  it("loads a session no longer than the page as a whole, and reads nothing ahead of a loaded one", async () => {
    await firstSchemaDatabase(12);
    expect(await loadNewestMessages("s1", 30)).toBeUndefined();
    expect(contents(cachedMessages("s1"))).toEqual(expected(0, 12));
    await appendMessages("s1", [message("new", "m12")], { sync: false });
    expect(await loadNewestMessages("s1", 5)).toBeUndefined();
    expect(contents(cachedMessages("s1"))).toEqual(expected(0, 13));
  });

  it("keeps an edit of a drawn message made before the whole list is read", async () => {
    await firstSchemaDatabase(40);
    await loadNewestMessages("s1", 30);
    expect(updateMessages("s1", [message("id-1", "edited")], { sync: false })).toBe(true);
    expect(updateMessages("s1", [message("not-drawn", "x")], { sync: false })).toBe(false);
    await loadSessionMessages("s1");
    await vi.waitFor(() => expect(contents(cachedMessages("s1"))?.at(-1)).toBe("edited"));
    await flushMessageWrites();
    expect(await stored()).toEqual([...expected(0, 39), "edited"]);
  });

  it("keeps a change made while the newest page was read", async () => {
    await firstSchemaDatabase(40);
    const reading = loadNewestMessages("s1", 30);
    await appendMessages("s1", [message("new", "m40")], { sync: false });
    expect(await reading).toBeUndefined();
    expect(contents(await loadSessionMessages("s1"))).toEqual(expected(0, 41));
  });
});

describe("the service's copy of a signed-in user's session", () => {
  const route = `GET ${DATA_PATH}/getChatMessages/s1`;
  const DAY = 86_400_000;
  const local = async () => {
    await appendMessages("s1", [message("a", "kept here"), message("b", "and here")], { sync: false });
    await flushMessageWrites();
  };

  it.each([
    ["a token is missing", () => setToken(""), 0],
    ["the service fails", () => service.answer(route, { status: 500, body: {} }), 1],
    ["the service refuses the token", () => service.answer(route, { status: 401, body: { success: false, code: 401 } }), 1],
    ["the service answers what is not JSON", () => service.answer(route, { raw: "<html>" }), 1],
  ])("does not replace the local list when %s", async (_name, arrange, requests) => {
    await local();
    arrange();
    await refreshFromService("s1", Date.now() + 25 * 3_600_000);
    expect(service.requests.filter((r) => r.method === "GET")).toHaveLength(requests);
    expect(contents(cachedMessages("s1"))).toEqual(["kept here", "and here"]);
    expect(await stored()).toEqual(["kept here", "and here"]);
  });

  it("takes a successful answer, then leaves the list alone for a day", async () => {
    await local();
    service.answer(route, { body: { success: true, result: [message("x", "from the service")] } });
    const now = Date.now();
    await refreshFromService("s1", now);
    expect(contents(cachedMessages("s1"))).toEqual(["from the service"]);
    expect(await stored()).toEqual(["from the service"]);
    await refreshFromService("s1", now + DAY - 1);
    expect(service.requests.filter((r) => r.method === "GET")).toHaveLength(1);
  });

  it("keeps a message sent while the answer was on its way", async () => {
    await local();
    service.answer(route, { delayMs: 300, body: { success: true, result: [] } });
    const refreshing = refreshFromService("s1");
    await vi.waitFor(() => expect(service.requests.some((r) => r.method === "GET")).toBe(true));
    await appendMessages("s1", [message("c", "new one")], { sync: false });
    await refreshing;
    expect(contents(cachedMessages("s1"))).toEqual(["kept here", "and here", "new one"]);
  });
});
