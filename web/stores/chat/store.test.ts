import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { CompletionServer } from "@/clients/chat/completion-server.fixture";
import { chatMessagesKey, makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, makeNewAgent, type ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { currentToken, useAccessStore } from "@/stores/access";
import { useAppConfig } from "@/stores/config";
import {
  cachedMessages,
  clearContextByCommand,
  deleteMessage,
  editMessage,
  pinMessage,
  renameSession,
  replaceSessionMessages,
  resetMemory,
  setChatEnvironment,
  setCachedMessages,
  toggleAsr,
  toggleClearContext,
  toggleTts,
  useChatStore,
} from "./index";
import { openMessageDb } from "./message-db";

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 5000 };

const server = new CompletionServer();
const toast = vi.fn();
const confirm = vi.fn<(text: string) => Promise<boolean>>();
let restoreEnvironment: () => void;

const store = () => useChatStore.getState();
const named = (...topics: string[]): ChatSession[] => topics.map((topic) => ({ ...makeEmptySession(), id: topic, topic }));
const topics = () => store().sessions.map((s) => s.topic);
const setToken = (token: string) => useAccessStore.getState().update((a) => void (a.token = token));
/** Lets the background requests reach the server. */
const settle = async (requests: number) => vi.waitFor(() => expect(server.dataRequests()).toHaveLength(requests), PATIENCE);

beforeAll(async () => {
  await server.start();
});
afterAll(() => server.stop());
beforeEach(() => {
  server.reset();
  toast.mockReset();
  confirm.mockReset();
  restoreEnvironment = setChatEnvironment({
    data: new ChatDataClient({ baseUrl: server.baseUrl, queryClient: makeQueryClient(), token: currentToken }),
    showToast: toast,
    showConfirm: confirm,
  });
  setToken("tok");
  useChatStore.setState({ sessions: named("a", "b", "c", "d", "e"), currentSessionIndex: 0 });
});
afterEach(async () => {
  await server.idle();
  restoreEnvironment();
});

describe("moveSession", () => {
  it.each([
    ["the current one from 0 to 3 stays current", 0, 0, 3, ["b", "c", "d", "a", "e"], 3],
    ["another from 3 to 0 pushes the current one down", 1, 3, 0, ["d", "a", "b", "c", "e"], 2],
    ["one from before to after the current one pulls it up", 2, 1, 3, ["a", "c", "d", "b", "e"], 1],
    ["one from before to exactly the current one pulls it up", 3, 1, 3, ["a", "c", "d", "b", "e"], 2],
    ["one from after to exactly the current one pushes it down", 1, 3, 1, ["a", "d", "b", "c", "e"], 2],
    ["one moved entirely past the current one leaves it", 4, 1, 3, ["a", "c", "d", "b", "e"], 4],
    ["one moved entirely before the current one leaves it", 0, 3, 1, ["a", "d", "b", "c", "e"], 0],
  ])("%s", (_name, current, from, to, order, expected) => {
    store().selectSession(current);
    const currentTopic = topics()[current];
    store().moveSession(from, to);
    expect(topics()).toEqual(order);
    expect(store().currentSessionIndex).toBe(expected);
    expect(topics()[expected]).toBe(currentTopic);
  });

  it("ignores a move from outside the list", () => {
    store().moveSession(9, 0);
    expect(topics()).toEqual(["a", "b", "c", "d", "e"]);
  });
});

describe("choosing the current session", () => {
  it.each([
    [0, -1, 4],
    [4, 1, 0],
    [2, 1, 3],
    [2, -1, 1],
  ])("nextSession from %d by %d selects %d", (from, delta, expected) => {
    store().selectSession(from);
    store().nextSession(delta);
    expect(store().currentSessionIndex).toBe(expected);
  });

  it.each([
    [7, 4],
    [-2, 0],
    [Number.NaN, 0],
  ])("clamps a stored index of %d to %d and keeps the clamped value", (stored, clamped) => {
    useChatStore.setState({ currentSessionIndex: stored });
    expect(store().currentSession().topic).toBe(topics()[clamped]);
    expect(store().currentSessionIndex).toBe(clamped);
  });
});

describe("new and replaced sessions", () => {
  it("starts a chat from an agent with its name and a copy of the global model settings", async () => {
    const agent = { ...makeNewAgent(), name: "翻译助手", context: [{ role: "system" as const, content: "translate" }] };
    agent.modelConfig = { ...useAppConfig.getState().modelConfig, model: "agent-model" };
    const session = store().newSession(agent);
    expect(store().currentSessionIndex).toBe(0);
    expect(store().sessions[0]).toBe(session);
    expect(session.topic).toBe("翻译助手");
    expect(session.mask.context).toEqual(agent.context);
    expect(session.mask.context).not.toBe(agent.context);
    expect(session.mask.modelConfig).toEqual(useAppConfig.getState().modelConfig);
    await settle(1);
    expect(server.dataRequests()[0]).toMatchObject({ method: "POST", path: "/api/chat/data/saveChatSession", body: { id: session.id } });
  });

  it("starts a chat on a knowledge base under the base's name", () => {
    const session = store().newSession(undefined, { id: "kb", name: "知识库3" });
    expect(session).toMatchObject({ topic: "知识库3", knowledge: { id: "kb", name: "知识库3" } });
  });

  it("takes the service's sessions at sign-in with fresh agents and message lists", () => {
    const stored = named("x", "y");
    stored[0].mask = { ...stored[0].mask, name: "from the service" };
    (stored[1] as Partial<ChatSession>).messages = undefined;
    useChatStore.setState({ currentSessionIndex: 3 });
    store().initSessions(stored);
    expect(topics()).toEqual(["x", "y"]);
    expect(store().currentSessionIndex).toBe(0);
    expect(store().sessions[0].mask.name).toBe(Locale.Mask.Item.DefaultTitle);
    expect(store().sessions[1].messages).toEqual([]);
  });

  it.each([
    ["an empty list at sign-in", () => store().initSessions([])],
    ["sign-out", () => store().clearSessions()],
  ])("leaves one empty session after %s", (_name, act) => {
    act();
    expect(store().sessions).toHaveLength(1);
    expect(store().sessions[0]).toMatchObject({ topic: Locale.Store.DefaultTopic, messages: [] });
    expect(store().currentSessionIndex).toBe(0);
  });
});

describe("updateCurrentSession", () => {
  it("sends the whole changed session when synced", async () => {
    store().selectSession(1);
    store().updateCurrentSession((s) => void (s.topic = "renamed"));
    expect(topics()[1]).toBe("renamed");
    await settle(1);
    expect(server.dataRequests()[0].body).toMatchObject({ id: "b", topic: "renamed", memoryPrompt: "" });
  });

  it("only stores the change when not synced", async () => {
    const before = store().sessions[0];
    store().updateCurrentSession((s) => void (s.memoryPrompt = "local"), false);
    expect(store().sessions[0].memoryPrompt).toBe("local");
    expect(before.memoryPrompt).toBe("");
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(server.dataRequests()).toHaveLength(0);
  });

  it("is stored locally but refused before the network when signed out", async () => {
    setToken("");
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    renameSession("offline");
    expect(topics()[0]).toBe("offline");
    await vi.waitFor(() => expect(warn).toHaveBeenCalledWith(expect.stringContaining("token is empty")), PATIENCE);
    expect(server.dataRequests()).toHaveLength(0);
  });
});

describe("the session actions of the chat screen", () => {
  const withMessages = (count: number) => {
    const messages = Array.from({ length: count }, (_, i) => makeMessage({ id: `m${i}`, sessionId: "a", content: `m${i}` }));
    setCachedMessages("a", messages);
    return messages;
  };

  it("toggles the cleared context, clearing the memory, and sets it again after new messages", () => {
    withMessages(4);
    store().updateCurrentSession((s) => void (s.memoryPrompt = "summary"), false);
    toggleClearContext();
    expect(store().currentSession()).toMatchObject({ clearContextIndex: 4, memoryPrompt: "" });
    toggleClearContext();
    expect(store().currentSession().clearContextIndex).toBeUndefined();
    toggleClearContext();
    withMessages(6);
    toggleClearContext();
    expect(store().currentSession().clearContextIndex).toBe(6);
  });

  it('clears the context with ":clear" and keeps the memory', () => {
    withMessages(3);
    store().updateCurrentSession((s) => void (s.memoryPrompt = "summary"), false);
    clearContextByCommand();
    expect(store().currentSession()).toMatchObject({ clearContextIndex: 3, memoryPrompt: "summary" });
  });

  it("pins a message to the agent's prompts and offers to show them", async () => {
    const onView = vi.fn();
    const message = makeMessage({ role: "assistant", content: [{ type: "text", text: "pinned" }] });
    pinMessage(message, onView);
    expect(store().currentSession().mask.context.at(-1)).toMatchObject({ id: message.id, role: "assistant", content: "pinned" });
    expect(toast).toHaveBeenCalledWith(Locale.Chat.Actions.PinToastContent, { text: Locale.Chat.Actions.PinToastAction, onClick: onView });
    await settle(1);
  });

  it.each([
    [true, ""],
    [false, "keep me"],
  ])("resets the memory only when confirmed (%s)", async (answer, expected) => {
    store().updateCurrentSession((s) => void (s.memoryPrompt = "keep me"), false);
    confirm.mockResolvedValue(answer);
    expect(await resetMemory()).toBe(answer);
    expect(confirm).toHaveBeenCalledWith(Locale.Memory.ResetConfirm);
    expect(store().currentSession().memoryPrompt).toBe(expected);
  });

  it("edits a message's text and keeps its pictures, then saves it", async () => {
    const [, picture] = withMessages(2);
    const withImage = { ...picture, content: [{ type: "text" as const, text: "old" }, { type: "image_url" as const, image_url: { url: "data:p" } }] };
    setCachedMessages("a", [cachedMessages("a")![0], withImage]);
    await editMessage(withImage, "new text");
    expect(cachedMessages("a")![1].content).toEqual([
      { type: "text", text: "new text" },
      { type: "image_url", image_url: { url: "data:p" } },
    ]);
    expect(server.dataRequests()[0]).toMatchObject({ path: "/api/chat/data/saveChatMessage", body: { id: "m1" } });
  });

  it("deletes a message from the service and the session's list", async () => {
    const messages = withMessages(3);
    await deleteMessage(messages[1]);
    expect(cachedMessages("a")!.map((m) => m.id)).toEqual(["m0", "m2"]);
    expect(server.dataRequests()[0]).toMatchObject({ method: "DELETE", path: "/api/chat/data/agents/m1" });
  });

  it("flips the speech toggles and syncs them", async () => {
    toggleAsr();
    toggleTts();
    toggleTts();
    expect(store().currentSession()).toMatchObject({ asr: true, tts: false });
    await settle(3);
    expect(server.dataRequests().at(-1)!.body).toMatchObject({ asr: true, tts: false });
  });

  it("reads the message count from the message cache, where the chat screen keeps it", () => {
    withMessages(5);
    store().updateCurrentSession((s) => void (s.messages = []), false);
    toggleClearContext();
    expect(store().currentSession().clearContextIndex).toBe(5);
    expect(chatMessagesKey("a")).toEqual(["chat-messages", "a"]);
  });
});

describe("the messages of sessions that leave the list", () => {
  const pair = (sessionId: string) => [
    makeMessage({ sessionId, content: "q" }),
    makeMessage({ sessionId, role: "assistant", content: "a" }),
  ];
  /** How many messages the database holds for each session. */
  async function storedCounts(ids: string[]): Promise<number[]> {
    const db = await openMessageDb();
    try {
      return await Promise.all(ids.map((id) => db.count(id)));
    } finally {
      db.close();
    }
  }

  it.each([
    ["sign-out removes them all", () => store().clearSessions(), [0, 0, 0]],
    ["sign-in keeps those of the service's sessions only", () => store().initSessions(named("b", "x")), [0, 2, 0]],
  ])("%s, here and in the database", async (_name, act, counts) => {
    await replaceSessionMessages("a", pair("a"));
    await replaceSessionMessages("b", pair("b"));
    // Rows of a session that is in no list: left behind by an older build.
    const db = await openMessageDb();
    await db.write("gone", pair("gone").map((message, order) => ({ sessionId: "gone", id: message.id, order, message })));
    db.close();
    expect(await storedCounts(["a", "b", "gone"])).toEqual([2, 2, 2]);

    act();
    await vi.waitFor(async () => expect(await storedCounts(["a", "b", "gone"])).toEqual(counts), PATIENCE);
    expect(cachedMessages("a")).toBeUndefined();
    expect(cachedMessages("b")?.length ?? 0).toBe(counts[1]);
  });
});
