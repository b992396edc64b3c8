// @vitest-environment jsdom
// The first start with the message database: today's stored form, where every message
// sits in "chat-store" and again in the saved query cache, moves into the database.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { makeEmptySession, makeMessage } from "@/lib/records";
import { openMessageDb } from "./message-db";

const DAY = 86_400_000;
const msg = (id: string, content: string): ChatMessage => ({ ...makeMessage({ content }), id });
const session = (id: string, messages: ChatMessage[]): ChatSession => ({ ...makeEmptySession(), id, topic: id, messages });

// A: both copies, the store's text is the newer; B: only the cache holds its messages (never
// opened since); C: the cache holds one message more (written just before a quit).
const fixture = {
  chatStore: {
    version: 3.1,
    state: {
      currentSessionIndex: 0,
      lastUpdateTime: 1,
      sessions: [
        session("A", [msg("a1", "问题一"), msg("a2", "edited answer")]),
        session("B", []),
        session("C", [msg("c1", "c one"), msg("c2", "c two")]),
      ],
    },
  },
  cache: {
    // Older than a day: the cache would drop it, the migration must not.
    timestamp: Date.now() - 2 * DAY,
    buster: "",
    clientState: {
      mutations: [],
      queries: [
        { queryKey: ["chat-messages", "A"], queryHash: '["chat-messages","A"]', state: { data: [msg("a1", "问题一"), msg("a2", "old answer")], status: "success" } },
        { queryKey: ["chat-messages", "B"], queryHash: '["chat-messages","B"]', state: { data: [msg("b1", "b one"), msg("b2", "b two")], status: "success" } },
        { queryKey: ["chat-messages", "C"], queryHash: '["chat-messages","C"]', state: { data: [msg("c1", "c one"), msg("c2", "c two"), msg("c3", "c three")], status: "success" } },
        { queryKey: ["public-agents"], queryHash: '["public-agents"]', state: { data: [{ id: "p1" }], status: "success" } },
      ],
    },
  },
};

async function storedContents(sessionId: string) {
  const db = await openMessageDb();
  try {
    return (await db.load(sessionId)).map((row) => row.message.content);
  } finally {
    db.close();
  }
}

/** Starts the chat store as a fresh page would, on the fixture. */
async function start(arrange: () => Promise<void> = async () => {}) {
  vi.resetModules();
  await arrange();
  const store = await import("./store");
  const messages = await import("./messages");
  await messages.messagesReady();
  return { store, messages };
}

const storedChat = () => JSON.parse(localStorage.getItem("chat-store")!);
const storedCache = () => JSON.parse(localStorage.getItem("REACT_QUERY_OFFLINE_CACHE")!);

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem("chat-store", JSON.stringify(fixture.chatStore));
  localStorage.setItem("REACT_QUERY_OFFLINE_CACHE", JSON.stringify(fixture.cache));
  vi.spyOn(console, "info").mockImplementation(() => {});
});
afterEach(async () => {
  const messages = await import("./messages");
  await messages.closeMessageDb();
  vi.restoreAllMocks();
});

// Each case loads the stores afresh, which takes a while on a busy machine.
describe("moving the messages out of local storage", { timeout: 30_000 }, () => {
  it("keeps every message of both copies, then removes them from local storage", async () => {
    const { store } = await start();

    expect(await storedContents("A")).toEqual(["问题一", "edited answer"]);
    expect(await storedContents("B")).toEqual(["b one", "b two"]);
    expect(await storedContents("C")).toEqual(["c one", "c two", "c three"]);

    // The session list stays, without bodies; the cache keeps what is not a message list.
    expect(storedChat().version).toBe(3.1);
    expect(storedChat().state.sessions.map((s: ChatSession) => [s.id, s.topic, s.messages])).toEqual([
      ["A", "A", []],
      ["B", "B", []],
      ["C", "C", []],
    ]);
    expect(storedCache().clientState.queries.map((q: { queryKey: unknown }) => q.queryKey)).toEqual([["public-agents"]]);
    expect(store.useChatStore.getState().sessions.every((s) => s.messages.length === 0)).toBe(true);
  });

  it("leaves the old copies in place when the database does not read them back whole", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    await start(async () => {
      const { MessageDb } = await import("./message-db");
      vi.spyOn(MessageDb.prototype, "load").mockResolvedValue([]);
    });

    expect(storedChat().state.sessions.map((s: ChatSession) => s.messages.length)).toEqual([2, 0, 2]);
    expect(storedCache().clientState.queries).toHaveLength(4);
  });

  it("opens the database on first use once nothing is left to move", async () => {
    await start();
    await (await import("./messages")).closeMessageDb();
    const open = vi.spyOn(indexedDB, "open");
    const { messages } = await start();
    expect(open).not.toHaveBeenCalled();
    expect(await messages.loadSessionMessages("C")).toHaveLength(3);
    expect(open).toHaveBeenCalledTimes(1);
  });

  it("does nothing to a database that already holds a session's messages", async () => {
    await start();
    const { messages } = await start();
    expect(await storedContents("C")).toEqual(["c one", "c two", "c three"]);
    expect(await messages.loadSessionMessages("A")).toHaveLength(2);
  });
});
