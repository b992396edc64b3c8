import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  focusManager,
  MutationObserver,
  QueryObserver,
  type FetchQueryOptions,
  type QueryClient,
} from "@tanstack/react-query";
import { makeNewAgent } from "@/lib/records";
import { DATA_PATH, type ChatDataClient } from "./chat-data";
import { setUpChatService } from "./chat-service.fixture";
import { agentsQuery, saveAgentMutation, sessionsQuery } from "./chat-queries";
import { privateAgentsKey } from "./query-client";

const harness = setUpChatService();
const { service } = harness;
let cache: QueryClient;
let client: ChatDataClient;
beforeEach(() => ({ cache, client } = harness));

const ok = (result: unknown) => ({ body: { success: true, result } });
const countOf = (method: string, path: string) =>
  service.requests.filter((r) => r.method === method && r.path === path).length;

function mutate<TVariables>(options: object, variables: TVariables) {
  return new MutationObserver(cache, options as never).mutate(variables as never);
}

afterEach(() => focusManager.setFocused(undefined));

describe("freshness", () => {
  beforeEach(() => service.answer(`GET ${DATA_PATH}/getChatSessions`, ok([])));

  it.each([
    ["sessions stay fresh for a day", () => sessionsQuery(client), `${DATA_PATH}/getChatSessions`, 1],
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
