// @vitest-environment jsdom
import { renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { useKnowledgeAccess } from "./use-knowledge-client";

const replace = vi.fn();
vi.mock("next/navigation", () => ({ useRouter: () => ({ replace, push: vi.fn() }) }));

// A refused request hands the user to the login page, but only while they are still on the page.
describe("useKnowledgeAccess refusals", () => {
  afterEach(() => replace.mockClear());

  function refusedFetch() {
    return vi.spyOn(globalThis, "fetch").mockImplementation(async () =>
      Response.json({ success: false, code: 401, message: "token expired", result: null }),
    );
  }

  it.each([
    ["while the page is shown", false, ["/auth/login"]],
    ["after the page has gone", true, []],
  ])("a 401 %s", async (_label, unmountFirst, expected) => {
    const fetchSpy = refusedFetch();
    const { result, unmount } = renderHook(() => useKnowledgeAccess());
    const request = result.current.getBases();
    if (unmountFirst) unmount();
    await request.catch(() => {});
    expect(replace.mock.calls.map(([route]) => route)).toEqual(expected);
    fetchSpy.mockRestore();
  });
});
