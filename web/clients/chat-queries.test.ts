import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  focusManager,
  MutationObserver,
  QueryObserver,
  type FetchQueryOptions,
  type QueryClient,
} from "@tanstack/react-query";
import { makeMessage, makeNewAgent, type ChatMessage } from "@/lib/records";
import { DATA_PATH, type ChatDataClient } from "./chat-data";
import { setToken, setUpChatService } from "./chat-service.fixture";
import {
  agentsQuery,
  deleteMessageMutation,
  messagesQuery,
  saveAgentMutation,
  saveMessageMutation,
  sessionsQuery,
  updateMessageMutation,
} from "./chat-queries";
import { chatMessagesKey, privateAgentsKey } from "./query-client";

const harness = setUpChatService();
const { service } = harness;
let cache: QueryClient;
let client: ChatDataClient;
beforeEach(() => ({ cache, client } = harness));

const ok = (result: unknown) => ({ body: { success: true, result } });
const countOf = (method: string, path: string) =>
  service.requests.filter((r) => r.method === method && r.path === path).length;
const cachedMessages = (sessionId = "s1") => cache.getQueryData<ChatMessage[]>(chatMessagesKey(sessionId));
const message = (id: string, content = id) => ({ ...makeMessage({ content, sessionId: "s1" }), id });

function mutate<TVariables>(options: object, variables: TVariables) {
  return new MutationObserver(cache, options as never).mutate(variables as never);
}

afterEach(() => focusManager.setFocused(undefined));

describe("freshness", () => {
  it.each([
    ["sessions stay fresh for a day", () => sessionsQuery(client), `${DATA_PATH}/getChatSessions`, 1],
    ["messages stay fresh for a day", () => messagesQuery("s1", client), `${DATA_PATH}/getChatMessages/s1`, 1],
    ["private agents are always stale", () => agentsQuery(true, client), `${DATA_PATH}/agents`, 2],
    ["public agents are always stale", () => agentsQuery(false, client), "/public/agents", 2],
  ])("%s", async (_name, options, path, requests) => {
    // The rows differ in their data types; the cache only needs key, function and freshness.
    const fetchOnce = () => cache.fetchQuery(options() as FetchQueryOptions);
    await fetchOnce();
    await fetchOnce();
    expect(countOf("GET", path)).toBe(requests);
  });

  it("a stale entry shown on screen is fetched again when the window regains focus; a fresh one is not", async () => {
    service.answer("GET /public/agents", ok([{ id: "p1" }]));
    cache.mount(); // as the provider does: it listens for focus from here on
    const observers = [new QueryObserver(cache, agentsQuery(false, client)), new QueryObserver(cache, sessionsQuery(client))];
    const stops = observers.map((observer) => observer.subscribe(() => {}));
    await vi.waitFor(() => expect(service.requests).toHaveLength(2));

    focusManager.setFocused(false);
    focusManager.setFocused(true);
    await vi.waitFor(() => expect(countOf("GET", "/public/agents")).toBe(2));
    expect(countOf("GET", `${DATA_PATH}/getChatSessions`)).toBe(1);
    stops.forEach((stop) => stop());
    cache.unmount();
  });

  it("entries stay in memory for a day after their last screen closes", () => {
    const query = cache.getQueryCache().build(cache, sessionsQuery(client) as FetchQueryOptions);
    expect(query.gcTime).toBe(86_400_000);
  });
});

describe("saveMessageMutation", () => {
  const route = `POST ${DATA_PATH}/saveChatMessage`;

  it("shows the message in its session's list before the request is answered", async () => {
    cache.setQueryData(chatMessagesKey("s1"), [message("m1")]);
    service.answer(route, { ...ok(true), delayMs: 300 });
    const saving = mutate(saveMessageMutation(client), message("m2"));
    await vi.waitFor(() => expect(service.requests).toHaveLength(1));
    expect(cachedMessages()?.map((m) => m.id)).toEqual(["m1", "m2"]);
    await saving;
    expect(service.requests[0].body).toMatchObject({ id: "m2", sessionId: "s1" });
  });

  it.each([
    ["the service fails", { status: 500, body: {} }],
    ["the service does not answer in JSON", { raw: "busy" }],
  ])("keeps the message when %s", async (_name, answer) => {
    service.answer(route, answer);
    await mutate(saveMessageMutation(client), message("m1"));
    expect(cachedMessages()?.map((m) => m.id)).toEqual(["m1"]);
  });

  it("keeps the message, without a request, when signed out", async () => {
    setToken("");
    await mutate(saveMessageMutation(client), message("m1"));
    expect(cachedMessages()?.map((m) => m.id)).toEqual(["m1"]);
    expect(service.requests).toHaveLength(0);
  });

  it("cancels a fetch of the list in flight so that its late answer cannot drop the message", async () => {
    service.answer(`GET ${DATA_PATH}/getChatMessages/s1`, { ...ok([]), delayMs: 300 });
    const fetching = cache.fetchQuery(messagesQuery("s1", client)).catch(() => undefined);
    await vi.waitFor(() => expect(service.requests).toHaveLength(1));
    await mutate(saveMessageMutation(client), message("m1"));
    await fetching;
    await new Promise((resolve) => setTimeout(resolve, 400));
    expect(cachedMessages()?.map((m) => m.id)).toEqual(["m1"]);
  });
});

describe("updating and deleting messages", () => {
  beforeEach(() => cache.setQueryData(chatMessagesKey("s1"), [message("m1"), message("m2"), message("m3")]));

  it.each([200, 500])("updateMessageMutation replaces the message with the same id (service answers %d)", async (status) => {
    service.answer(`POST ${DATA_PATH}/saveChatMessage`, { status, body: { success: status === 200 } });
    await mutate(updateMessageMutation(client), message("m2", "edited"));
    expect(cachedMessages()?.map((m) => m.content)).toEqual(["m1", "edited", "m3"]);
    expect(service.requests).toHaveLength(1);
  });

  it.each([200, 500])("deleteMessageMutation removes the message (service answers %d)", async (status) => {
    service.answer(`DELETE ${DATA_PATH}/agents/m2`, { status, body: { success: status === 200 } });
    await mutate(deleteMessageMutation(client), { messageId: "m2", sessionId: "s1" });
    expect(cachedMessages()?.map((m) => m.id)).toEqual(["m1", "m3"]);
    expect(service.requests).toHaveLength(1);
  });

  it("leaves other sessions' lists alone", async () => {
    cache.setQueryData(chatMessagesKey("s2"), [{ ...message("m2"), sessionId: "s2" }]);
    await mutate(deleteMessageMutation(client), { messageId: "m2", sessionId: "s1" });
    expect(cachedMessages("s2")?.map((m) => m.id)).toEqual(["m2"]);
  });
});

describe("saveAgentMutation", () => {
  it("saves the agent, then fetches the private list again", async () => {
    service.answer(`GET ${DATA_PATH}/agents`, ok([]));
    const stop = new QueryObserver(cache, agentsQuery(true, client)).subscribe(() => {});
    await vi.waitFor(() => expect(countOf("GET", `${DATA_PATH}/agents`)).toBe(1));

    const agent = makeNewAgent();
    service.answer(`GET ${DATA_PATH}/agents`, ok([agent]));
    await mutate(saveAgentMutation(client), agent);
    await vi.waitFor(() => expect(cache.getQueryData(privateAgentsKey())).toEqual([JSON.parse(JSON.stringify(agent))]));
    expect(service.requests.map((r) => `${r.method} ${r.path}`)).toEqual([
      `GET ${DATA_PATH}/agents`,
      `POST ${DATA_PATH}/agents`,
      `GET ${DATA_PATH}/agents`,
    ]);
    stop();
  });
});
