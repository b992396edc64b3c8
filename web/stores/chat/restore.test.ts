// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeEmptySession } from "@/lib/records";

/** The chat store as a fresh start finds it, with `stored` under "chat-store". */
async function restoreFrom(stored: unknown) {
  localStorage.clear();
  localStorage.setItem("chat-store", typeof stored === "string" ? stored : JSON.stringify(stored));
  vi.resetModules();
  const { useChatStore } = await import("./store");
  return useChatStore.getState();
}

beforeEach(() => {
  vi.spyOn(console, "error").mockImplementation(() => {});
});

// Each case loads the store's modules afresh, which takes seconds on a busy machine.
describe("restoring the chat store", { timeout: 30_000 }, () => {
  it("takes a stored state of its version, current index included", async () => {
    const sessions = [makeEmptySession(), makeEmptySession()];
    const state = await restoreFrom({ state: { sessions, currentSessionIndex: 1, lastUpdateTime: 5 }, version: 3.1 });
    expect(state.sessions.map((s) => s.id)).toEqual(sessions.map((s) => s.id));
    expect(state.currentSessionIndex).toBe(1);
  });

  it("takes an older version's state as a copy", async () => {
    const sessions = [{ ...makeEmptySession(), topic: "from 3.0" }];
    const state = await restoreFrom({ state: { sessions, currentSessionIndex: 0 }, version: 3 });
    expect(state.sessions[0].topic).toBe("from 3.0");
    expect(JSON.parse(localStorage.getItem("chat-store")!).version).toBe(3.1);
  });

  it.each([
    ["a list that is not a list", { sessions: "oops", currentSessionIndex: 3 }, 0],
    ["an empty list", { sessions: [], currentSessionIndex: 0 }, 0],
    ["entries that are not sessions", { sessions: [null, 7, { topic: "no id" }], currentSessionIndex: 2 }, 0],
  ])("starts with one empty session from %s", async (_name, state, kept) => {
    const restored = await restoreFrom({ state, version: 3.1 });
    expect(restored.sessions).toHaveLength(1 + kept);
    expect(restored.currentSessionIndex).toBe(0);
    expect(JSON.parse(localStorage.getItem("chat-store")!).state.sessions).toHaveLength(1);
    expect(console.error).toHaveBeenCalled();
  });

  it("keeps the readable sessions of a partly broken list", async () => {
    const good = makeEmptySession();
    const restored = await restoreFrom({ state: { sessions: [null, good], currentSessionIndex: 1 }, version: 3.1 });
    expect(restored.sessions.map((s) => s.id)).toEqual([good.id]);
    expect(restored.currentSession().id).toBe(good.id);
  });

  it("starts fresh from text that is not JSON", async () => {
    const restored = await restoreFrom("{not json");
    expect(restored.sessions).toHaveLength(1);
    expect(restored.sessions[0].messages).toEqual([]);
  });
});
