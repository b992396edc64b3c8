// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { CompletionServer } from "@/clients/chat/completion-server.fixture";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { currentToken, useAccessStore } from "@/stores/access";
import { unfinishedInputKey } from "@/stores/keys";
import { showToast } from "@/components/ui/toast";
import { DELETE_UNDO_MS, loadSessionMessages, replaceSessionMessages, setCachedMessages, setChatEnvironment, useChatStore } from "./index";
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
    showToast,
  });
  useAccessStore.getState().update((a) => void (a.token = "tok"));
});
afterEach(async () => {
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
