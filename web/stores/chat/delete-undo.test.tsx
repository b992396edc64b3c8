// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { CompletionServer, done, json, piece, sse, type Recorded, type Script } from "@/clients/chat/completion-server.fixture";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { currentToken, useAccessStore } from "@/stores/access";
import { unfinishedInputKey } from "@/stores/keys";
import { showToast } from "@/components/ui/toast";
import { useAppConfig } from "@/stores/config";
import {
  cachedMessages,
  DELETE_UNDO_MS,
  loadSessionMessages,
  replaceSessionMessages,
  setCachedMessages,
  setChatEnvironment,
  useChatStore,
} from "./index";
import { chatControllers } from "./send/controllers";
import { onUserInput } from "./send";
import { openMessageDb } from "./message-db";

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 5000 };

// The real toast, handed in as the app frame does: the test reads its text and presses its
// button as a user would.

const server = new CompletionServer();
let restoreEnvironment: () => void;
const store = () => useChatStore.getState();
const named = (...topics: string[]): ChatSession[] =>
  topics.map((topic) => ({ ...makeEmptySession(), id: `id-${topic}`, topic, memoryPrompt: `memory of ${topic}` }));
const topics = () => store().sessions.map((s) => s.topic);

async function deleteAt(index: number, expectToast = true) {
  store().deleteSession(index);
  if (expectToast) await vi.waitFor(() => expect(toastText()).toBe(Locale.Home.DeleteToast), PATIENCE);
}
function toastText(): string | null | undefined {
  return document.querySelector("[role=status] span")?.textContent;
}
async function pressUndo() {
  const button = [...document.querySelectorAll("[role=status] button")].find((b) => b.textContent === Locale.Home.Revert);
  expect(button, "the undo button").toBeDefined();
  (button as HTMLButtonElement).click();
}

beforeAll(() => server.start());
afterAll(() => server.stop());
beforeEach(() => {
  server.reset();
  restoreEnvironment = setChatEnvironment({
    data: new ChatDataClient({ baseUrl: server.baseUrl, queryClient: makeQueryClient(), token: currentToken }),
    models: { baseUrl: server.baseUrl },
    showToast,
  });
  useAccessStore.getState().update((a) => void (a.token = "tok"));
});
afterEach(async () => {
  chatControllers.stopAll();
  vi.useRealTimers();
  vi.restoreAllMocks();
  await server.idle();
  restoreEnvironment();
  document.body.innerHTML = "";
});

describe("deleting a session", () => {
  it("removes it at once, here, in its draft and on the service, and offers to undo", async () => {
    useChatStore.setState({ sessions: named("a", "b", "c", "d"), currentSessionIndex: 3 });
    localStorage.setItem(unfinishedInputKey("id-b"), "half a question");

    await deleteAt(1);

    expect(topics()).toEqual(["a", "c", "d"]);
    expect(store().currentSessionIndex).toBe(2);
    expect(store().currentSession().topic).toBe("d");
    expect(localStorage.getItem(unfinishedInputKey("id-b"))).toBeNull();
    expect(toastText()).toBe(Locale.Home.DeleteToast);
    await vi.waitFor(() => expect(server.dataRequests()).toHaveLength(1), PATIENCE);
    expect(server.dataRequests()[0]).toMatchObject({ method: "DELETE", path: "/api/chat/data/deleteChatSession/id-b" });
    expect(JSON.parse(localStorage.getItem("chat-store")!).state.sessions).toHaveLength(3);
  });

  it.each([
    ["the current one, last in the list", 3, 3, ["a", "b", "c"], 2],
    ["one after the current one", 1, 2, ["a", "b", "d"], 1],
    ["one before the current one", 2, 0, ["b", "c", "d"], 1],
  ])("deleting %s keeps a sensible current session", async (_name, current, index, order, expected) => {
    useChatStore.setState({ sessions: named("a", "b", "c", "d"), currentSessionIndex: current });
    await deleteAt(index);
    expect(topics()).toEqual(order);
    expect(store().currentSessionIndex).toBe(expected);
  });

  it("brings the session back as it was when undone", async () => {
    const sessions = named("a", "b", "c");
    useChatStore.setState({ sessions, currentSessionIndex: 2 });
    await deleteAt(0);
    await pressUndo();
    expect(store().sessions).toEqual(sessions);
    expect(store().currentSessionIndex).toBe(2);
    expect(document.querySelector("[role=status]")?.closest(".toast-hiding")).toBeTruthy();
  });

  it("leaves one new empty session after deleting the only one, and undo brings the old one back", async () => {
    const [only] = named("only");
    useChatStore.setState({ sessions: [only], currentSessionIndex: 0 });
    setCachedMessages(only.id, [makeMessage({ sessionId: only.id, content: "q" }), makeMessage({ sessionId: only.id, role: "assistant", content: "a" })]);

    await deleteAt(0);
    expect(store().sessions).toHaveLength(1);
    expect(store().currentSession().topic).toBe(Locale.Store.DefaultTopic);
    expect(store().currentSession().id).not.toBe(only.id);

    await pressUndo();
    expect(store().sessions).toEqual([only]);
    expect(store().currentSessionIndex).toBe(0);
    // The service had deleted it with its messages; undo puts both back.
    const ofThisSession = () =>
      server.dataRequests().filter((r) => r.path.endsWith(only.id) || r.body?.id === only.id || r.body?.sessionId === only.id);
    await vi.waitFor(() => expect(ofThisSession()).toHaveLength(4), PATIENCE);
    expect(ofThisSession().map((r) => `${r.method} ${r.path.replace("/api/chat/data", "")}`)).toEqual([
      "DELETE /deleteChatSession/id-only",
      "POST /saveChatSession",
      "POST /saveChatMessage",
      "POST /saveChatMessage",
    ]);
  });

  it("keeps what happened to other sessions while the undo was offered", async () => {
    useChatStore.setState({ sessions: named("a", "b", "c"), currentSessionIndex: 0 });
    await deleteAt(1);
    store().updateSession("id-c", (s) => void (s.topic = "c renamed"), false);
    await pressUndo();
    expect(topics()).toEqual(["a", "b", "c renamed"]);
  });

  it("offers the undo for five seconds", async () => {
    // Signed out, so no request runs into the faked clock.
    useAccessStore.getState().update((a) => void (a.token = ""));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    useChatStore.setState({ sessions: named("a", "b"), currentSessionIndex: 0 });
    store().deleteSession(0);
    expect(document.querySelectorAll(".toast-container")).toHaveLength(1);
    vi.advanceTimersByTime(DELETE_UNDO_MS - 1);
    expect(document.querySelector(".toast-hiding")).toBeNull();
    vi.advanceTimersByTime(1);
    expect(document.querySelector(".toast-hiding")).not.toBeNull();
    vi.advanceTimersByTime(1000);
    expect(document.querySelector(".toast-container")).toBeNull();
    expect(DELETE_UNDO_MS).toBe(5000);
  });

  it("does nothing for an index outside the list", async () => {
    useChatStore.setState({ sessions: named("a"), currentSessionIndex: 0 });
    await deleteAt(4, false);
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(topics()).toEqual(["a"]);
    expect(toastText()).toBeUndefined();
  });
});

describe("the messages of a deleted session", () => {
  const pair = (sessionId: string) => [
    makeMessage({ sessionId, content: "q" }),
    makeMessage({ sessionId, role: "assistant", content: "a" }),
  ];
  async function storedCount(sessionId: string): Promise<number> {
    const db = await openMessageDb();
    try {
      return await db.count(sessionId);
    } finally {
      db.close();
    }
  }
  // Well inside the five seconds of the undo: a quit right after the delete leaves nothing.
  const PROMPTLY = { timeout: 2000 };

  it.each([
    ["open (its list in memory)", true],
    ["never opened (its list only stored)", false],
  ])("leave the database at once and come back with the undo, for a session %s", async (_name, inMemory) => {
    useChatStore.setState({ sessions: named("a", "b"), currentSessionIndex: 0 });
    if (inMemory) {
      await replaceSessionMessages("id-b", pair("id-b"));
    } else {
      const db = await openMessageDb();
      await db.write("id-b", pair("id-b").map((message, order) => ({ sessionId: "id-b", id: message.id, order, message })));
      db.close();
    }
    expect(await storedCount("id-b")).toBe(2);

    await deleteAt(1);
    await vi.waitFor(async () => expect(await storedCount("id-b")).toBe(0), PROMPTLY);

    await pressUndo();
    await vi.waitFor(async () => expect(await storedCount("id-b")).toBe(2), PATIENCE);
    expect((await loadSessionMessages("id-b")).map((m) => m.content)).toEqual(["q", "a"]);
  });
});

describe("a deleted session whose requests are still running while the undo is offered", () => {
  const isTitle = (r: Recorded) => r.body?.messages?.at(-1)?.content === Locale.Store.Prompt.Topic;
  /** Stored contents of the session, read by a connection of its own. */
  async function storedContents(sessionId: string): Promise<unknown[]> {
    const db = await openMessageDb();
    try {
      return (await db.load(sessionId)).map((row) => row.message.content);
    } finally {
      db.close();
    }
  }
  /** What the service was told about the session after it was deleted there, in order. */
  const afterDelete = (sessionId: string) => {
    const requests = server.dataRequests();
    const deleted = requests.findIndex((r) => r.method === "DELETE" && r.path.endsWith(`/deleteChatSession/${sessionId}`));
    return requests
      .slice(deleted + 1)
      .filter((r) => r.body?.id === sessionId || r.body?.sessionId === sessionId)
      .map((r) => r.path.replace("/api/chat/data", ""));
  };
  const reply = () => cachedMessages("id-b")?.at(-1);
  const long = "a long enough answer ".repeat(10);

  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    useChatStore.setState({ sessions: named("a", "b"), currentSessionIndex: 1 });
    useAppConfig.getState().update((c) => void (c.enableAutoGenerateTitle = true));
  });

  it.each([
    ["undone: the session comes back with the whole reply, stored and on the service", true],
    ["left deleted: the reply is stored nowhere, here or on the service", false],
  ])("a reply that finishes after the delete, %s", async (_name, undone) => {
    const chat: Script = sse(piece("half"), { wait: 400 }, piece(` ${long}`), done);
    server.script((r) => (isTitle(r) ? json({ content: "A title" }) : chat));
    await onUserInput("a question");
    await vi.waitFor(() => expect(reply()?.content).toBe("half"), PATIENCE);

    await deleteAt(1);
    await vi.waitFor(() => expect(reply()?.streaming).toBe(false), PATIENCE);
    expect(reply()?.content).toBe(`half ${long}`);
    await server.idle();
    expect(await storedContents("id-b")).toEqual([]);
    expect(afterDelete("id-b")).toEqual([]);
    expect(topics()).toEqual(["a"]);

    if (!undone) return;
    await pressUndo();
    await vi.waitFor(async () => expect(await storedContents("id-b")).toEqual(["a question", `half ${long}`]), PATIENCE);
    expect(topics()).toEqual(["a", "b"]);
    await vi.waitFor(() => expect(afterDelete("id-b")).toEqual(["/saveChatSession", "/saveChatMessage", "/saveChatMessage"]), PATIENCE);
    const saved = server.dataRequests().filter((r) => r.path.endsWith("/saveChatMessage") && r.body?.role === "assistant");
    expect(saved.at(-1)?.body).toMatchObject({ content: `half ${long}`, sessionId: "id-b" });
  });

  it("a reply still streaming when the undo runs out is stopped, and nothing of it stays", async () => {
    server.script(sse(piece("half"), { wait: 60_000 }, piece(" never sent"), done));
    await onUserInput("a question");
    await vi.waitFor(() => expect(reply()?.content).toBe("half"), PATIENCE);
    const request = server.completions()[0];

    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    store().deleteSession(1);
    await vi.waitFor(async () => expect(await storedContents("id-b")).toEqual([]), PATIENCE);
    vi.advanceTimersByTime(DELETE_UNDO_MS + 1000);
    vi.useRealTimers();

    await request.closed;
    await vi.waitFor(() => expect(chatControllers.hasPending()).toBe(false), PATIENCE);
    expect(cachedMessages("id-b")).toBeUndefined();
    expect(await storedContents("id-b")).toEqual([]);
    expect(afterDelete("id-b")).toEqual([]);
  });

  it("a title that arrives after the delete neither brings the session back nor reaches the service", async () => {
    const slowTitle: Script = { contentType: "application/json", steps: [{ wait: 300 }, { raw: JSON.stringify({ content: "A title" }) }] };
    server.script((r) => (isTitle(r) ? slowTitle : sse(piece(long), done)));
    store().updateSession("id-b", (s) => void (s.topic = Locale.Store.DefaultTopic), false);
    await onUserInput("a question");
    await vi.waitFor(() => expect(server.completions().some(isTitle)).toBe(true), PATIENCE);

    await deleteAt(1);
    await server.idle();
    expect(topics()).toEqual(["a"]);
    expect(afterDelete("id-b")).toEqual([]);

    await pressUndo();
    expect(store().sessions.map((s) => s.id)).toEqual(["id-a", "id-b"]);
    await vi.waitFor(async () => expect(await storedContents("id-b")).toEqual(["a question", long]), PATIENCE);
  });
});
