import { beforeEach, describe, expect, it, vi } from "vitest";
import type { QueryClient } from "@tanstack/react-query";
import { makeEmptySession, makeMessage, makeNewAgent, type ChatSession } from "@/lib/records";
import { DATA_PATH, TOKEN_EMPTY, type ChatDataClient } from "./chat-data";
import { setToken, setUpChatService } from "./chat-service.fixture";
import { chatListKey } from "./query-client";
import { sessionsQuery } from "./chat-queries";

const harness = setUpChatService("tok-1");
const { service } = harness;
let cache: QueryClient;
let client: ChatDataClient;
beforeEach(() => ({ cache, client } = harness));

const data = (path: string) => `${DATA_PATH}${path}`;
const session = (topic: string): ChatSession => ({ ...makeEmptySession(), topic });
const logs = { warn: () => vi.mocked(console.warn), error: () => vi.mocked(console.error) };

describe("requests of a signed-in user", () => {
  const s = session("s");
  const m = makeMessage({ sessionId: s.id, content: "hi" });
  const agent = makeNewAgent();

  it.each([
    ["addSession", () => client.addSession(s), "POST", data("/saveChatSession"), s],
    ["updateSession", () => client.updateSession(s), "POST", data("/saveChatSession"), s],
    ["deleteSession", () => client.deleteSession("ab_-1"), "DELETE", data("/deleteChatSession/ab_-1"), undefined],
    ["getSessions", () => client.getSessions(), "GET", data("/getChatSessions"), undefined],
    ["getMessages", () => client.getMessages("sid"), "GET", data("/getChatMessages/sid"), undefined],
    ["getMessagesByPage", () => client.getMessagesByPage("sid", 2), "POST", data("/getChatMessages/"), { sessionId: "sid", page: 2, pageSize: 15 }],
    ["getMessagesByPage with a size", () => client.getMessagesByPage("sid", 0, 50), "POST", data("/getChatMessages/"), { sessionId: "sid", page: 0, pageSize: 50 }],
    ["saveMessage", () => client.saveMessage(m), "POST", data("/saveChatMessage"), m],
    ["deleteMessage", () => client.deleteMessage(m), "DELETE", data(`/agents/${m.id}`), undefined],
    ["saveAgent", () => client.saveAgent(agent), "POST", data("/agents"), agent],
    ["getPrivateAgents", () => client.getPrivateAgents(), "GET", data("/agents"), undefined],
    ["deleteAgent", () => client.deleteAgent("a1b2c3d4"), "DELETE", data("/deleteChatAssistant/a1b2c3d4"), undefined],
  ] as const)("%s sends %s %s with the identity header", async (_name, call, method, path, body) => {
    await call();
    expect(service.requests).toHaveLength(1);
    const [request] = service.requests;
    expect(request).toMatchObject({ method, path });
    expect(request.body).toEqual(body === undefined ? undefined : JSON.parse(JSON.stringify(body)));
    expect(request.headers["x-access-token"]).toBe("tok-1");
    expect(request.headers["content-type"]).toMatch(/^application\/json/);
  });

  it("takes the token of the moment of each call", async () => {
    await client.getSessions();
    setToken("tok-2");
    await client.getSessions();
    expect(service.requests.map((r) => r.headers["x-access-token"])).toEqual(["tok-1", "tok-2"]);
  });

  it("returns a write's envelope unread", async () => {
    const envelope = { success: false, result: { why: "refused" }, code: 7 };
    service.answer(`POST ${data("/saveChatMessage")}`, { body: envelope });
    expect(await client.saveMessage(makeMessage())).toEqual(envelope);
  });

  it("sends a message's delete only once the service has answered its save", async () => {
    service.answer(`POST ${data("/saveChatMessage")}`, { delayMs: 300, body: { success: true, result: true } });
    const other = makeMessage({ sessionId: s.id, content: "other" });
    const writes = Promise.all([client.saveMessage(m), client.deleteMessage(m), client.saveMessage(other)]);
    await new Promise((resolve) => setTimeout(resolve, 150));
    // Another message's save does not wait.
    const sent = () => service.requests.map((r) => `${r.method} ${r.method === "DELETE" ? r.path : (r.body as { id: string }).id}`);
    expect(sent()).toEqual([`POST ${m.id}`, `POST ${other.id}`]);
    await writes;
    expect(sent()).toEqual([`POST ${m.id}`, `POST ${other.id}`, `DELETE ${data(`/agents/${m.id}`)}`]);
  });

  it("reads published agents without identity, also when signed out", async () => {
    service.answer("GET /public/agents", { body: { success: true, result: [{ id: "pub12345" }] } });
    setToken("");
    expect(await client.getPublicAgents()).toEqual([{ id: "pub12345" }]);
    expect(service.requests[0].headers["x-access-token"]).toBeUndefined();
  });
});

describe("list reads", () => {
  const route = `GET ${data("/getChatSessions")}`;

  // A failure is never an empty list: an empty list would replace what is kept locally.
  it.each([
    ["the result list", { body: { success: true, result: [{ id: "a" }] } }, { ok: true, value: [{ id: "a" }] }],
    ["an empty list when result is missing", { body: { success: true } }, { ok: true, value: [] }],
    ["an empty list when result is null", { body: { success: true, result: null } }, { ok: true, value: [] }],
    ["a bad answer when result is not a list", { body: { success: true, result: { id: "a" } } }, { ok: false, kind: "bad-answer" }],
    ["a bad answer for an answer that is not JSON", { raw: "<html>gateway</html>" }, { ok: false, kind: "bad-answer" }],
    ["a bad answer for JSON that is not an object", { body: [{ id: "a" }] }, { ok: false, kind: "bad-answer" }],
    ["a refusal for success false", { body: { success: false, result: [] } }, { ok: false, kind: "refused" }],
    ["a refusal for a server error", { status: 500, body: { success: false } }, { ok: false, kind: "refused", status: 500 }],
    ["unauthorized for a 401", { status: 401, body: { success: false, code: 401 } }, { ok: false, kind: "unauthorized", status: 401 }],
  ])("yield %s", async (_name, answer, expected) => {
    service.answer(route, answer);
    expect(await client.getSessions()).toMatchObject(expected);
  });

  it("yield a network failure when the service cannot be reached", async () => {
    const { ChatDataClient } = await import("./chat-data");
    const nowhere = new ChatDataClient({ baseUrl: "http://127.0.0.1:9", queryClient: cache, token: () => "tok-1" });
    expect(await nowhere.getMessages("s1")).toMatchObject({ ok: false, kind: "network" });
  });

  it("log failures of the agent lists as errors", async () => {
    service.answer(`GET ${data("/agents")}`, { status: 500, body: {} });
    service.answer("GET /public/agents", { status: 503, body: {} });
    expect(await client.getPrivateAgents()).toEqual([]);
    expect(await client.getPublicAgents()).toEqual([]);
    const texts = logs.error().mock.calls.map(([text]) => String(text));
    expect(texts).toEqual([
      expect.stringMatching(/^\[ChatData\] getPrivateAgents failed: HTTP 500/),
      expect.stringMatching(/^\[ChatData\] getPublicAgents failed: HTTP 503/),
    ]);
  });

  it("give up after 5000 ms on a service that does not answer", { timeout: 15_000 }, async () => {
    service.answer(route, { hang: true });
    const started = Date.now();
    expect(await client.getSessions()).toMatchObject({ ok: false, kind: "timeout" });
    expect(Date.now() - started).toBeGreaterThanOrEqual(4900);
    expect(String(logs.warn().mock.calls[0][0])).toMatch(/getSessions failed: timeout/);
  });

  it("yield aborted, and log nothing, for a read its caller cancels", async () => {
    service.answer(route, { hang: true });
    const controller = new AbortController();
    const reading = client.getSessions({ signal: controller.signal });
    await vi.waitFor(() => expect(service.requests).toHaveLength(1));
    controller.abort();
    expect(await reading).toMatchObject({ ok: false, kind: "aborted" });
    expect(logs.warn()).not.toHaveBeenCalled();
  });

  it("never log the token", async () => {
    service.answer(route, { status: 500, body: {} });
    await client.getSessions();
    const logged = JSON.stringify([...logs.warn().mock.calls, ...logs.error().mock.calls]);
    expect(logged).not.toContain("tok-1");
  });
});

describe("signed out", () => {
  beforeEach(() => setToken(""));

  it.each([
    ["addSession", () => client.addSession(session("x")), undefined],
    ["updateSession", () => client.updateSession(session("x")), undefined],
    ["deleteSession", () => client.deleteSession("x"), undefined],
  ] as const)("the guard refuses %s before it is sent", async (_name, call, expected) => {
    expect(await call()).toEqual(expected);
    expect(service.requests).toHaveLength(0);
    expect(String(logs.warn().mock.calls[0][0])).toContain(TOKEN_EMPTY);
  });

  it.each([
    ["getSessions", () => client.getSessions()],
    ["getMessages", () => client.getMessages("x")],
    ["getMessagesByPage", () => client.getMessagesByPage("x", 1)],
  ] as const)("%s is not made, and says unauthorized rather than an empty list", async (_name, call) => {
    expect(await call()).toEqual({ ok: false, kind: "unauthorized", reason: TOKEN_EMPTY });
    expect(service.requests).toHaveLength(0);
  });

  it.each([
    ["saveMessage", () => client.saveMessage(makeMessage()), { success: true, result: true }],
    ["deleteMessage", () => client.deleteMessage(makeMessage()), { success: true, result: true }],
    ["saveAgent", () => client.saveAgent(makeNewAgent()), { success: true, result: true }],
    ["deleteAgent", () => client.deleteAgent("a"), { success: true, result: true }],
    ["getPrivateAgents", () => client.getPrivateAgents(), []],
  ] as const)("%s answers locally without a request", async (_name, call, expected) => {
    expect(await call()).toEqual(expected);
    expect(service.requests).toHaveLength(0);
    expect(logs.warn()).not.toHaveBeenCalled();
  });
});

describe("session writes keep the cached session list in step", () => {
  const [a, b] = [session("a"), session("b")];
  const cached = () => cache.getQueryData<ChatSession[]>(chatListKey());

  beforeEach(() => cache.setQueryData(chatListKey(), [a, b]));

  it.each([
    ["addSession appends", () => client.addSession(session("c")), ["a", "b", "c"]],
    ["updateSession replaces by id", () => client.updateSession({ ...b, topic: "b2" }), ["a", "b2"]],
    ["deleteSession removes by id", () => client.deleteSession(a.id), ["b"]],
  ] as const)("%s after the request succeeds", async (_name, call, topics) => {
    await call();
    expect(service.requests).toHaveLength(1);
    expect(cached()?.map((s) => s.topic)).toEqual(topics);
  });

  it.each([
    ["the service fails", () => service.answer(`POST ${data("/saveChatSession")}`, { status: 500, body: {} })],
    ["the answer is not JSON", () => service.answer(`POST ${data("/saveChatSession")}`, { raw: "oops" })],
    ["the guard refuses", () => setToken("")],
  ])("leave the list as it was when %s", async (_name, arrange) => {
    arrange();
    await client.addSession(session("c"));
    await client.updateSession({ ...a, topic: "changed" });
    expect(cached()).toEqual([a, b]);
  });

  it("leave an absent list absent", async () => {
    cache.removeQueries({ queryKey: chatListKey() });
    await client.addSession(session("c"));
    expect(cached()).toBeUndefined();
  });

  it("cancel a fetch in flight so that its late answer cannot undo the change", async () => {
    service.answer(`GET ${data("/getChatSessions")}`, { delayMs: 400, body: { success: true, result: [session("stale")] } });
    const fetching = cache.fetchQuery({ ...sessionsQuery(client), staleTime: 0 }).catch(() => undefined);
    await vi.waitFor(() => expect(service.requests).toHaveLength(1));
    await client.addSession(session("c"));
    await fetching;
    await new Promise((resolve) => setTimeout(resolve, 500)); // the stale answer has arrived by now
    expect(cached()?.map((s) => s.topic)).toEqual(["a", "b", "c"]);
  });
});
