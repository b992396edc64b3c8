// @vitest-environment jsdom
import { QueryClientProvider } from "@tanstack/react-query";
import { cleanup, renderHook, waitFor } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setUpChatService, setToken } from "@/stores/chat-service.fixture";
import { knowledgeBaseName, readKnowledgeBases, useKnowledgeBaseName } from ".";

vi.mock("@/lib/build-settings", async (original) => ({
  ...(await original<typeof import("@/lib/build-settings")>()),
  // The hook asks the build's chat service; here that is the in-test one.
  get CHAT_BASE_URL() {
    return harness.service.baseUrl;
  },
}));

const harness = setUpChatService("tok");
afterEach(cleanup);
const BASES = [
  { id: "0bR4kM2xLq7VnT9cWz1eH", name: "机器学习笔记" },
  { id: "other", name: "别的库", builtin: true },
];

describe("the user's knowledge bases", () => {
  it("are read with the user's token", async () => {
    harness.service.answer("GET /api/document/getBases", { body: { success: true, result: BASES } });
    await expect(readKnowledgeBases("tok")).resolves.toEqual(BASES);
    expect(harness.service.requests[0].headers["x-access-token"]).toBe("tok");
  });

  it.each([
    ["an HTTP error", { status: 500, body: {} }],
    ["a sign-in that is no longer valid", { body: { success: false, code: 401, result: null } }],
    ["an answer that is not an envelope", { raw: "<html>" }],
  ])("are a failure, not an empty list, on %s", async (_case, answer) => {
    harness.service.answer("GET /api/document/getBases", answer);
    await expect(readKnowledgeBases("tok")).rejects.toThrow();
  });

  it.each([
    ["0bR4kM2xLq7VnT9cWz1eH", "机器学习笔记"],
    ["none", undefined],
    ["missing", undefined],
    [null, undefined],
    [undefined, undefined],
  ])("name %j as %j", (id, name) => {
    expect(knowledgeBaseName(BASES, id)).toBe(name);
  });
});

describe("the knowledge shown on a detail page", () => {
  const render = (knowledgeId: string | null) =>
    renderHook(() => useKnowledgeBaseName(knowledgeId), {
      wrapper: ({ children }: { children: ReactNode }) => (
        <QueryClientProvider client={harness.cache}>{children}</QueryClientProvider>
      ),
    });

  it("is the name of the agent's base for a signed-in user", async () => {
    harness.service.answer("GET /api/document/getBases", { body: { success: true, result: BASES } });
    const { result } = render("0bR4kM2xLq7VnT9cWz1eH");
    await waitFor(() => expect(result.current).toBe("机器学习笔记"));
  });

  it.each([
    ["without a token", "", "0bR4kM2xLq7VnT9cWz1eH"],
    ["for an agent without a base", "tok", null],
  ])("is looked up nowhere %s", async (_case, token, knowledgeId) => {
    setToken(token);
    const { result } = render(knowledgeId);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(result.current).toBeUndefined();
    expect(harness.service.requests).toEqual([]);
  });

  it("is none when the lookup fails", async () => {
    harness.service.answer("GET /api/document/getBases", { status: 503, body: {} });
    const { result } = render("0bR4kM2xLq7VnT9cWz1eH");
    await waitFor(() => expect(harness.service.requests).toHaveLength(1));
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(result.current).toBeUndefined();
  });
});
