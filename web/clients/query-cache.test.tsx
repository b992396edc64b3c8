// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen } from "@testing-library/react";
import { useQuery, type QueryClient } from "@tanstack/react-query";
import { DATA_PATH, type ChatDataClient } from "./chat-data";
import { setUpChatService } from "./chat-service.fixture";
import { agentsQuery, sessionsQuery } from "./chat-queries";
import { QueryCacheProvider } from "./query-cache";
import { publicAgentsKey } from "./query-client";

const DAY = 86_400_000;
const QUERY_CACHE_KEY = "REACT_QUERY_OFFLINE_CACHE";
const harness = setUpChatService();
const { service } = harness;
let cache: QueryClient;
let client: ChatDataClient;

interface SavedEntry {
  queryKey: unknown[];
  state: { data: unknown; dataUpdatedAt: number; status?: string };
}

function savedDocument(entries: SavedEntry[], { age = 0, buster = "" } = {}) {
  return JSON.stringify({
    buster,
    timestamp: Date.now() - age,
    clientState: {
      mutations: [],
      queries: entries.map(({ queryKey, state }) => ({
        queryKey,
        queryHash: JSON.stringify(queryKey),
        state: {
          dataUpdateCount: 1,
          error: null,
          errorUpdateCount: 0,
          errorUpdatedAt: 0,
          fetchFailureCount: 0,
          fetchFailureReason: null,
          fetchMeta: null,
          isInvalidated: false,
          status: "success",
          fetchStatus: "idle",
          ...state,
        },
      })),
    },
  });
}

const sessionsEntry = (topics: string[], age = 0): SavedEntry => ({
  queryKey: ["chat-sessions"],
  state: { data: topics.map((topic) => ({ id: topic, topic })), dataUpdatedAt: Date.now() - age },
});

function Sessions() {
  const { data } = useQuery(sessionsQuery(client));
  return <p data-testid="sessions">{data ? data.map((s) => s.topic).join(",") : "none"}</p>;
}

function PublicAgents() {
  const { data } = useQuery(agentsQuery(false, client));
  return <p data-testid="agents">{data ? data.map((a) => a.id).join(",") : "none"}</p>;
}

const shown = (id: string) => screen.getByTestId(id).textContent;
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const stored = () => JSON.parse(localStorage.getItem(QUERY_CACHE_KEY) ?? "null");

beforeEach(() => {
  ({ cache, client } = harness);
  localStorage.clear();
  service.answer(`GET ${DATA_PATH}/getChatSessions`, { body: { success: true, result: [{ id: "n", topic: "from service" }] } });
  service.answer("GET /public/agents", { body: { success: true, result: [{ id: "pub1" }] } });
});
afterEach(async () => {
  cleanup();
  // A save already scheduled still lands after unmounting; let it, so it cannot leak into the next test.
  await sleep(1100);
});

describe("restoring the saved cache", () => {
  it("serves a fresh saved entry without asking the service", async () => {
    localStorage.setItem(QUERY_CACHE_KEY, savedDocument([sessionsEntry(["a", "b"])]));
    render(<QueryCacheProvider client={cache}><Sessions /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("sessions")).toBe("a,b"));
    await sleep(100);
    expect(service.requests).toHaveLength(0);
  });

  it("serves a stale saved entry at once and refreshes it in the background", async () => {
    localStorage.setItem(
      QUERY_CACHE_KEY,
      savedDocument([{ queryKey: ["public-agents"], state: { data: [{ id: "old" }], dataUpdatedAt: Date.now() - 1000 } }]),
    );
    service.answer("GET /public/agents", { body: { success: true, result: [{ id: "new" }] }, delayMs: 200 });
    render(<QueryCacheProvider client={cache}><PublicAgents /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("agents")).toBe("old"));
    await vi.waitFor(() => expect(shown("agents")).toBe("new"));
    expect(service.requests).toHaveLength(1);
  });

  it("refetches a saved entry older than its freshness", async () => {
    localStorage.setItem(QUERY_CACHE_KEY, savedDocument([sessionsEntry(["a"], DAY + 60_000)], { age: 1000 }));
    render(<QueryCacheProvider client={cache}><Sessions /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("sessions")).toBe("from service"));
  });

  it.each([
    ["older than a day", savedDocument([sessionsEntry(["a"])], { age: DAY + 1000 })],
    ["with another version marker", savedDocument([sessionsEntry(["a"])], { buster: "v2" })],
    ["unreadable", "{oops"],
    ["without a time of writing", JSON.stringify({ buster: "", clientState: { queries: [] } })],
  ])("deletes a document %s instead of restoring it", async (_name, text) => {
    localStorage.setItem(QUERY_CACHE_KEY, text);
    render(<QueryCacheProvider client={cache}><Sessions /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("sessions")).toBe("from service"));
    expect(service.requests).toHaveLength(1);
    // The fetched entry may have been saved since; the old document must be gone either way.
    expect(localStorage.getItem(QUERY_CACHE_KEY) ?? "").not.toContain('"a"');
  });

  it("asks nothing before the restore has finished, even with nothing saved", async () => {
    let requestsAtRestore = -1;
    const probe = () => (requestsAtRestore = service.requests.length);
    const original = Storage.prototype.getItem;
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(function (this: Storage, key: string) {
      if (key === QUERY_CACHE_KEY) probe();
      return original.call(this, key);
    });
    render(<QueryCacheProvider client={cache}><Sessions /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("sessions")).toBe("from service"));
    expect(requestsAtRestore).toBe(0);
  });
});

describe("saving the cache", () => {
  async function mounted() {
    render(<QueryCacheProvider client={cache}><PublicAgents /></QueryCacheProvider>);
    await vi.waitFor(() => expect(shown("agents")).toBe("pub1"));
  }

  it("writes the successful entries with their data and time, the time of writing and an empty marker", async () => {
    await mounted();
    await cache.fetchQuery({ queryKey: ["failing"], queryFn: () => Promise.reject(new Error("no")) }).catch(() => {});
    await vi.waitFor(() => expect(stored()).not.toBeNull(), { timeout: 3000 });
    const doc = stored();
    expect(doc.buster).toBe("");
    expect(doc.timestamp).toBeGreaterThan(Date.now() - 5000);
    const entries = doc.clientState.queries as SavedEntry[];
    expect(entries.map((e) => e.queryKey)).toEqual([["public-agents"]]);
    expect(entries[0].state.data).toEqual([{ id: "pub1" }]);
    expect(entries[0].state.dataUpdatedAt).toBe(cache.getQueryState(publicAgentsKey())?.dataUpdatedAt);
  });

  it("rewrites the document at most once a second, with the latest state", async () => {
    await mounted();
    await sleep(1200); // let the save of the first fetch pass
    const writes = vi.spyOn(Storage.prototype, "setItem");
    const cacheWrites = () => writes.mock.calls.filter(([key]) => key === QUERY_CACHE_KEY).length;

    const started = Date.now();
    for (const id of ["x1", "x2", "x3"]) {
      act(() => void cache.setQueryData(publicAgentsKey(), [{ id }]));
      await sleep(150);
    }
    expect(cacheWrites()).toBe(0);
    await vi.waitFor(() => expect(cacheWrites()).toBe(1), { timeout: 2000 });
    expect(Date.now() - started).toBeGreaterThanOrEqual(950);
    expect(stored().clientState.queries[0].state.data).toEqual([{ id: "x3" }]);
    await sleep(1100);
    expect(cacheWrites()).toBe(1);
  });

  it("keeps working in memory when storage is full", async () => {
    await mounted();
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    act(() => void cache.setQueryData(publicAgentsKey(), [{ id: "kept" }]));
    await sleep(1200);
    expect(shown("agents")).toBe("kept");
    expect(console.error).toHaveBeenCalledWith(expect.stringContaining(`"${QUERY_CACHE_KEY}"`), expect.anything());
  });
});
