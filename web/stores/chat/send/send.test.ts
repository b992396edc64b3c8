import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import {
  CompletionServer,
  INVOKE_PATH,
  STREAM_PATH,
  done,
  json,
  piece,
  sse,
  type Recorded,
  type Script,
} from "@/clients/chat/completion-server.fixture";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatMessage, type ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { currentToken, useAccessStore } from "@/stores/access";
import { useAppConfig } from "@/stores/config";
import {
  cachedMessages,
  chatEnvironment,
  deleteMessage,
  flushMessageWrites,
  renameSession,
  setCachedMessages,
  setChatEnvironment,
  useChatStore,
  type ReadingQueue,
} from "@/stores/chat";
import { openMessageDb } from "@/stores/chat/message-db";
import { chatControllers } from "./controllers";
import { repairSessionMessages, STALE_REPLY_MS } from "./repair";
import { resendMessage } from "./resend";
import { onUserInput } from "./send";

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 5000 };

const server = new CompletionServer();
let restoreEnvironment: () => void;
const store = () => useChatStore.getState();

const isSummary = (r: Recorded) => r.body?.messages?.at(-1)?.content === Locale.Store.Prompt.Summarize;
const isTitle = (r: Recorded) => r.body?.messages?.at(-1)?.content === Locale.Store.Prompt.Topic;
const chats = () => server.completions().filter((r) => !isSummary(r) && !isTitle(r));
const titles = () => server.completions().filter(isTitle);
const summaries = () => server.completions().filter(isSummary);
const dataCalls = (path: string) => server.dataRequests().filter((r) => r.path === `/api/chat/data${path}`);

/** Answers chat requests with `chat`, title requests with a title and summaries with a summary. */
function answer(chat: Script, title = json({ content: "“Trip Plan”。" }), summary = sse(piece("the summary"), done)) {
  server.script((r) => (isTitle(r) ? title : isSummary(r) ? summary : chat));
}

function session(id: string, change: (s: ChatSession) => void = () => {}): ChatSession {
  const s = { ...makeEmptySession(), id };
  change(s);
  return s;
}

const messagesOf = (id: string) => cachedMessages(id) ?? [];
const replyIn = (id: string) => messagesOf(id).at(-1)!;

/** Sends in the current session and waits until its reply has ended, one way or another. */
async function send(text: string, images?: string[]) {
  const id = store().currentSession().id;
  await onUserInput(text, images);
  await vi.waitFor(() => expect(replyIn(id).streaming).toBe(false), { timeout: 4000 });
  await vi.waitFor(() => expect(chatControllers.hasPending()).toBe(false), PATIENCE);
}

beforeAll(() => server.start());
afterAll(() => server.stop());
beforeEach(() => {
  server.reset();
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
  restoreEnvironment = setChatEnvironment({
    data: new ChatDataClient({ baseUrl: server.baseUrl, queryClient: makeQueryClient(), token: currentToken }),
    models: { baseUrl: server.baseUrl },
    readingQueue: undefined,
  });
  useAccessStore.getState().update((a) => void (a.token = "tok"));
  useAppConfig.getState().update((c) => void (c.enableAutoGenerateTitle = true));
  useChatStore.setState({ sessions: [session("s1"), session("s2")], currentSessionIndex: 0 });
});
afterEach(async () => {
  chatControllers.stopAll();
  await server.idle();
  restoreEnvironment();
  vi.restoreAllMocks();
});

describe("sending a question", () => {
  it("shows and saves the question and an empty placeholder, streams into the store, then saves the reply once", async () => {
    answer(sse(piece("Hello"), { wait: 80 }, piece(" there"), { wait: 80 }, done));
    const seen: { content: unknown; streaming?: boolean }[] = [];
    const unsubscribe = chatEnvironment().data.queryClient.getQueryCache().subscribe(() => {
      const reply = cachedMessages("s1")?.at(-1);
      if (reply?.role === "assistant") seen.push({ content: reply.content, streaming: reply.streaming });
    });

    await onUserInput("hi");
    expect(messagesOf("s1").map((m) => [m.role, m.content, m.streaming])).toEqual([
      ["user", "hi", undefined],
      ["assistant", "", true],
    ]);
    expect(messagesOf("s1").every((m) => m.sessionId === "s1")).toBe(true);
    expect(replyIn("s1").model).toBe("qwen-turbo");
    await vi.waitFor(() => expect(replyIn("s1").streaming).toBe(false), PATIENCE);
    unsubscribe();

    expect(replyIn("s1").content).toBe("Hello there");
    expect(seen.some((s) => s.streaming === true && s.content !== "" && s.content !== "Hello there")).toBe(true);
    expect(store().sessions[0]).toMatchObject({ stat: { charCount: 11 } });
    // One owner: the session record carries no message bodies.
    expect(store().sessions[0].messages).toEqual([]);

    await server.idle();
    const saves = dataCalls("/saveChatMessage").map((r) => [r.body.role, r.body.content, r.body.streaming ?? false]);
    expect(saves).toHaveLength(3);
    expect(saves.slice(0, 2)).toEqual(expect.arrayContaining([["user", "hi", false], ["assistant", "", true]]));
    expect(saves[2]).toEqual(["assistant", "Hello there", false]);
    // Streamed updates and the finish are stored locally only.
    expect(dataCalls("/saveChatSession")).toEqual([]);
    expect(chatControllers.hasPending()).toBe(false);
  });

  it("keeps the conversation locally and asks only the model when signed out", async () => {
    useAccessStore.getState().update((a) => void (a.token = ""));
    vi.spyOn(console, "warn").mockImplementation(() => {});
    answer(sse(piece("local reply"), done));
    await send("offline question");
    await server.idle();
    expect(messagesOf("s1").map((m) => m.content)).toEqual(["offline question", "local reply"]);
    expect(server.dataRequests()).toEqual([]);
    expect(chats()).toHaveLength(1);
  });

  it("sends the context, the recent history and the question, text only", async () => {
    useChatStore.setState({
      sessions: [session("s1", (s) => (s.mask = { ...s.mask, context: [{ role: "system", content: "You are a cat." }] }))],
    });
    setCachedMessages("s1", [
      makeMessage({ role: "user", content: "old question" }),
      makeMessage({ role: "assistant", content: "failed", isError: true }),
      makeMessage({ role: "user", content: "earlier" }),
      makeMessage({ role: "assistant", content: "answer" }),
    ]);
    await send("look at this", ["data:image/png;base64,AAAA"]);
    expect(chats()[0].body.messages).toEqual([
      { role: "system", content: "You are a cat." },
      { role: "user", content: "old question" },
      { role: "user", content: "earlier" },
      { role: "assistant", content: "answer" },
      { role: "user", content: "look at this" },
    ]);
    expect(messagesOf("s1")[4].content).toEqual([
      { type: "text", text: "look at this" },
      { type: "image_url", image_url: { url: "data:image/png;base64,AAAA" } },
    ]);
  });

  it.each([
    ["with a knowledge base, asks against it", (s: ChatSession) => (s.knowledge = { id: "kb7", name: "KB" }), STREAM_PATH, { baseId: "kb7", stream: true }],
    ["for an agent with tools, asks without streaming", (s: ChatSession) => (s.mask = { ...s.mask, tools: [] }), INVOKE_PATH, { tools: [], stream: false }],
    ["for an agent whose tools are null, streams", (s: ChatSession) => (s.mask = { ...s.mask, tools: null }), STREAM_PATH, { tools: null, stream: true }],
  ])("%s", async (_name, change, path, body) => {
    useChatStore.setState({ sessions: [session("s1", change)] });
    answer(path === INVOKE_PATH ? json({ content: "whole answer" }) : sse(piece("streamed"), done));
    await send("question");
    expect(chats()[0].path).toBe(path);
    expect(chats()[0].body).toMatchObject(body);
    expect(replyIn("s1").content).toBe(path === INVOKE_PATH ? "whole answer" : "streamed");
  });

  it("keeps the sending session's reply there while the user switches away, and streams two at once", async () => {
    server.script((r) =>
      r.body.messages.at(-1).content === "first"
        ? sse(piece("one "), { wait: 150 }, piece("reply"), done)
        : sse(piece("two "), { wait: 30 }, piece("reply"), done),
    );
    await onUserInput("first");
    store().selectSession(1);
    await onUserInput("second");
    expect(chatControllers.hasPending()).toBe(true);
    await vi.waitFor(() => expect([replyIn("s1").streaming, replyIn("s2").streaming]).toEqual([false, false]), PATIENCE);
    expect(messagesOf("s1").map((m) => m.content)).toEqual(["first", "one reply"]);
    expect(messagesOf("s2").map((m) => m.content)).toEqual(["second", "two reply"]);
    expect(store().currentSessionIndex).toBe(1);
  });

  it("feeds the read-aloud queue while the session reads aloud", async () => {
    const calls: string[] = [];
    const queue: ReadingQueue = {
      initQueue: () => calls.push("init"),
      updateQueue: (text, voice) => calls.push(`update ${text} ${voice}`),
      finishQueue: (text, voice) => calls.push(`finish ${text} ${voice}`),
    };
    setChatEnvironment({ readingQueue: queue });
    useChatStore.setState({ sessions: [session("s1", (s) => (s.tts = true))] });
    answer(sse(piece("ab"), done));
    await send("read it");
    expect(calls[0]).toBe("init");
    expect(calls.at(-1)).toBe("finish ab xiaoyun");
    expect(calls.slice(1, -1).every((c) => c.startsWith("update a"))).toBe(true);
  });
});

describe("a reply that goes wrong", () => {
  it("keeps what arrived and the error when the connection breaks, marks the pair failed and syncs the session", async () => {
    answer(sse(piece("half an "), piece("answer"), { wait: 60 }, { cut: true }));
    await send("question");
    const [question, reply] = messagesOf("s1");
    expect(reply.content).toMatch(/^half an answer\n\n```json\n\{\n  "error": true,\n  "message": ".+"\n\}\n```$/);
    expect([question.isError, reply.isError, reply.streaming]).toEqual([true, true, false]);
    await vi.waitFor(() => expect(dataCalls("/saveChatSession")).toHaveLength(1), PATIENCE);
    expect(dataCalls("/saveChatMessage").filter((r) => r.body.isError)).toEqual([]);
  });

  it("shows a 401 as the reply, with the words for it", async () => {
    answer(json({ success: false, code: 401, message: "no" }, 401));
    await send("question");
    expect(replyIn("s1").content).toMatch(/^\n\n未认证\n\n```json\n/);
    expect(replyIn("s1").isError).toBeUndefined();
  });

  it("ends with a visible error, not typing, when the headers never come", async () => {
    setChatEnvironment({ models: { baseUrl: server.baseUrl, timeoutMs: 250 } });
    answer({ stall: true });
    await send("question");
    // The empty finish comes first; the error follows on the reveal's last frame.
    await vi.waitFor(() => expect(replyIn("s1")).toMatchObject({ streaming: false, isError: true }), PATIENCE);
    expect(replyIn("s1").content).toContain('"message": "empty response from server"');
    expect(messagesOf("s1")[0]).toMatchObject({ content: "question", isError: true });
  });

  it("keeps the text received so far when stopped, and saves it as the reply", async () => {
    answer(sse(piece("x".repeat(400)), { wait: 5000 }, piece("never")));
    await onUserInput("question");
    await vi.waitFor(() => expect(String(replyIn("s1").content).length).toBeGreaterThan(0), PATIENCE);
    chatControllers.stopAll();
    await vi.waitFor(() => expect(replyIn("s1").streaming).toBe(false), PATIENCE);
    expect(replyIn("s1").content).toBe("x".repeat(400));
    expect(replyIn("s1").isError).toBeUndefined();
    await vi.waitFor(() => expect(dataCalls("/saveChatMessage").at(-1)?.body.content).toBe("x".repeat(400)), PATIENCE);
  });

  it("does not count a stopped non-streamed reply as failed", async () => {
    useChatStore.setState({ sessions: [session("s1", (s) => (s.mask = { ...s.mask, tools: [] }))] });
    answer({ stall: true });
    // Without streaming, the send resolves with the answer.
    const sending = onUserInput("question");
    await vi.waitFor(() => expect(chatControllers.hasPending()).toBe(true), PATIENCE);
    chatControllers.stopAll();
    await sending;
    expect(replyIn("s1").streaming).toBe(false);
    expect(replyIn("s1").content).toContain("aborted");
    expect(messagesOf("s1").map((m) => m.isError)).toEqual([undefined, undefined]);
  });

  it("resends a failed question at the end of the conversation, without the failed pair", async () => {
    answer(sse(piece("bro"), { cut: true }));
    await send("try me");
    const [failedQuestion, failedReply] = messagesOf("s1");
    answer(sse(piece("works now"), done));
    await resendMessage(failedReply);
    await vi.waitFor(() => expect(replyIn("s1").streaming).toBe(false), PATIENCE);
    expect(messagesOf("s1").map((m) => [m.content, m.isError])).toEqual([
      ["try me", undefined],
      ["works now", undefined],
    ]);
    const deleted = server.dataRequests().filter((r) => r.method === "DELETE").map((r) => r.path.split("/").at(-1));
    expect(deleted.sort()).toEqual([failedQuestion.id, failedReply.id].sort());
    expect(chats().at(-1)!.body.messages).toEqual([{ role: "user", content: "try me" }]);
  });

  it("logs and does nothing for a message that is not in the session", async () => {
    setCachedMessages("s1", []);
    await resendMessage({ id: "missing" });
    expect(console.error).toHaveBeenCalledWith("[Chat] failed to find resending message", { id: "missing" });
    expect(server.completions()).toEqual([]);
  });
});

describe("titles and memory", () => {
  const long = "x".repeat(200); // 50 tokens

  it("asks for a title once, when the conversation reaches 50 tokens", async () => {
    answer(sse(piece("ok"), done));
    await send("short");
    await server.idle();
    expect(titles()).toHaveLength(0);

    await send(long);
    await vi.waitFor(() => expect(store().sessions[0].topic).toBe("Trip Plan"), PATIENCE);
    const [title] = titles();
    expect(title.path).toBe(INVOKE_PATH);
    expect(title.body).toMatchObject({ stream: false, model: "qwen-turbo" });
    expect(title.body.messages.map((m: { content: string }) => m.content)).toEqual(["short", "ok", long, "ok", Locale.Store.Prompt.Topic]);

    await send("more");
    await server.idle();
    expect(titles()).toHaveLength(1);
    expect(dataCalls("/saveChatSession").at(-1)?.body.topic).toBe("Trip Plan");
  });

  it.each([
    ["keeps the default topic for an empty title", json({ content: "" }), Locale.Store.DefaultTopic],
    ["keeps the default topic when the title request fails", { status: 500, contentType: "text/plain", body: "down" }, Locale.Store.DefaultTopic],
  ])("%s", async (_name, title, topic) => {
    answer(sse(piece("ok"), done), title);
    await send(long);
    await server.idle();
    expect(titles()).toHaveLength(1);
    expect(store().sessions[0].topic).toBe(topic);
  });

  it("leaves the name of a chat started from an agent", async () => {
    useChatStore.setState({ sessions: [session("s1", (s) => (s.topic = "翻译助手"))] });
    answer(sse(piece("ok"), done));
    await send(long);
    await server.idle();
    expect(titles()).toHaveLength(0);
  });

  it("asks for no title when automatic titles are off", async () => {
    useAppConfig.getState().update((c) => void (c.enableAutoGenerateTitle = false));
    answer(sse(piece("ok"), done));
    await send(long);
    await server.idle();
    expect(titles()).toHaveLength(0);
  });

  const withThreshold = (threshold: number, maxTokens = 2000, sendMemory = true, historyMessageCount = 4) =>
    useChatStore.setState({
      sessions: [
        session("s1", (s) => {
          s.topic = "named";
          s.mask = { ...s.mask, modelConfig: { ...s.mask.modelConfig!, compressMessageLengthThreshold: threshold, max_tokens: maxTokens, sendMemory, historyMessageCount } };
        }),
      ],
    });

  it("summarises the unsummarised history above the threshold and keeps the summary as the memory", async () => {
    withThreshold(10);
    answer(sse(piece("a reply long enough to pass the threshold"), done));
    await send("a question that also counts");
    await vi.waitFor(() => expect(store().sessions[0].memoryPrompt).toBe("the summary"), PATIENCE);
    expect(store().sessions[0].lastSummarizeIndex).toBe(2);
    const [summary] = summaries();
    expect(summary.path).toBe(STREAM_PATH);
    expect(summary.body.stream).toBe(true);
    expect(summary.body.messages).toEqual([
      { role: "system", content: "" },
      { role: "user", content: "a question that also counts" },
      { role: "assistant", content: "a reply long enough to pass the threshold" },
      { role: "system", content: Locale.Store.Prompt.Summarize },
    ]);
    await vi.waitFor(() => expect(dataCalls("/saveChatSession").at(-1)?.body.memoryPrompt).toBe("the summary"), PATIENCE);

    // The next request carries the memory; the next summary starts after it.
    await send("next");
    expect(chats().at(-1)!.body.messages[0]).toEqual({ role: "system", content: Locale.Store.Prompt.History("the summary") });
  });

  it.each([
    ["below the threshold", 10_000, true],
    ["with memory off", 20, false],
  ])("asks for no summary %s", async (_name, threshold, sendMemory) => {
    withThreshold(threshold, 2000, sendMemory);
    answer(sse(piece("a reply long enough to pass the threshold"), done));
    await send("a question");
    await server.idle();
    expect(summaries()).toHaveLength(0);
  });

  it("summarises only the last history count, with the old memory, above max_tokens", async () => {
    withThreshold(5, 8, true, 3);
    useChatStore.getState().updateSession("s1", (s) => void (s.memoryPrompt = "old memory"), false);
    setCachedMessages("s1", [makeMessage({ content: "aaaa" }), makeMessage({ role: "assistant", content: "bbbb" })]);
    answer(sse(piece("c".repeat(40)), done));
    await send("d".repeat(40));
    await vi.waitFor(() => expect(summaries()).toHaveLength(1), PATIENCE);
    expect(summaries()[0].body.messages.map((m: { content: string }) => m.content)).toEqual([
      Locale.Store.Prompt.History("old memory"),
      "bbbb",
      "d".repeat(40),
      "c".repeat(40),
      Locale.Store.Prompt.Summarize,
    ]);
  });

  it("keeps the old memory when the summary fails", async () => {
    withThreshold(10);
    useChatStore.getState().updateSession("s1", (s) => void (s.memoryPrompt = "old memory"), false);
    answer(sse(piece("a reply long enough to pass the threshold"), done), undefined, sse(piece("half a sum"), { wait: 50 }, { cut: true }));
    await send("a question that also counts");
    await vi.waitFor(() => expect(summaries()).toHaveLength(1), PATIENCE);
    await vi.waitFor(() => expect(console.error).toHaveBeenCalledWith("[Summarize] ", expect.any(Error)), PATIENCE);
    expect(store().sessions[0]).toMatchObject({ memoryPrompt: "old memory", lastSummarizeIndex: 0 });
  });
});

describe("a reply still running while the user acts", () => {
  /** A reply that shows its first words, then takes a while to finish. */
  const slowReply = () => answer(sse(piece("first words"), { wait: 400 }, piece(" and the rest"), done));

  /** The ids the database holds for the session once every write has landed. */
  async function storedIds(sessionId: string): Promise<string[]> {
    await flushMessageWrites();
    const db = await openMessageDb();
    try {
      return (await db.load(sessionId)).map((row) => row.id);
    } finally {
      db.close();
    }
  }

  async function streamingReply(): Promise<ChatMessage> {
    slowReply();
    await onUserInput("question");
    await vi.waitFor(() => expect(replyIn("s1").content).toBe("first words"), PATIENCE);
    return replyIn("s1");
  }

  it.each([
    ["deleted", (reply: ChatMessage) => deleteMessage(reply), ["question"]],
    ["retried", (reply: ChatMessage) => resendMessage(reply), ["question", "first words and the rest"]],
  ])("stays gone when %s: here, in the database and on the service", async (_name, act, contents) => {
    const old = await streamingReply();
    await act(old);
    await vi.waitFor(() => expect(chatControllers.hasPending()).toBe(false), PATIENCE);
    await server.idle();

    expect(messagesOf("s1").map((m) => m.content)).toEqual(contents);
    expect(await storedIds("s1")).toEqual(messagesOf("s1").map((m) => m.id));
    const requests = server.dataRequests();
    const deletedAt = requests.findIndex((r) => r.method === "DELETE" && r.path.endsWith(`/${old.id}`));
    expect(deletedAt).toBeGreaterThanOrEqual(0);
    expect(requests.slice(deletedAt).filter((r) => r.path.endsWith("/saveChatMessage") && r.body.id === old.id)).toEqual([]);
  });

  it("keeps the typing mark of a new reply from its first draw, also where its date cannot be read back", async () => {
    // The webview's Chinese locale writes dates that its own Date cannot parse.
    vi.spyOn(Date.prototype, "toLocaleString").mockReturnValue("2026/12/15 下午5:59:11");
    const replies: Pick<ChatMessage, "streaming" | "isError">[] = [];
    // The chat view repairs the session whenever its list changes.
    const unsubscribe = chatEnvironment().data.queryClient.getQueryCache().subscribe(() => {
      repairSessionMessages("s1");
      const reply = cachedMessages("s1")?.at(-1);
      if (reply?.role === "assistant") replies.push({ streaming: reply.streaming, isError: reply.isError });
    });
    slowReply();
    await onUserInput("question");
    await vi.waitFor(() => expect(replyIn("s1").content).toBe("first words and the rest"), PATIENCE);
    unsubscribe();
    const typing = replies.slice(0, replies.findIndex((r) => r.streaming === false));
    expect(replies[0]?.streaming).toBe(true);
    expect(typing.every((r) => r.streaming === true && !r.isError)).toBe(true);
    expect(replyIn("s1")).toMatchObject({ streaming: false, content: "first words and the rest" });
    expect(replyIn("s1").isError).toBeFalsy();
  });

  it("keeps Stop for a reply whose request runs past the minute the repair allows", async () => {
    await streamingReply();
    expect(repairSessionMessages("s1", Date.now() + STALE_REPLY_MS + 1000)).toBe(false);
    expect(replyIn("s1").streaming).toBe(true);
    expect(chatControllers.hasPending()).toBe(true);
    await vi.waitFor(() => expect(replyIn("s1").streaming).toBe(false), PATIENCE);
    expect(replyIn("s1").content).toBe("first words and the rest");
  });

  it("resends into the session the message was in when the user moves on meanwhile", async () => {
    answer(sse(piece("bro"), { cut: true }));
    await send("try me");
    answer(sse(piece("works now"), done));
    const resending = resendMessage(replyIn("s1"));
    store().selectSession(1);
    await resending;
    await vi.waitFor(() => expect(chatControllers.hasPending()).toBe(false), PATIENCE);
    expect(messagesOf("s1").map((m) => m.content)).toEqual(["try me", "works now"]);
    expect(messagesOf("s2")).toEqual([]);
    expect(store().currentSession().id).toBe("s2");
  });

  it("sends nothing when the session is deleted while the resend waits", async () => {
    answer(sse(piece("bro"), { cut: true }));
    await send("try me");
    const resending = resendMessage(replyIn("s1"));
    store().deleteSession(0);
    await resending;
    await server.idle();
    expect(chats()).toHaveLength(1);
    expect(messagesOf("s2")).toEqual([]);
  });

  it("keeps a rename made while the title was asked for", async () => {
    const slowTitle = { contentType: "application/json", steps: [{ wait: 300 }, { raw: JSON.stringify({ content: "Trip Plan" }) }] };
    answer(sse(piece("ok"), done), slowTitle);
    await send("x".repeat(200));
    await vi.waitFor(() => expect(titles()).toHaveLength(1), PATIENCE);
    renameSession("My own name");
    await titles()[0].closed;
    await server.idle();
    expect(store().sessions[0].topic).toBe("My own name");
  });
});
