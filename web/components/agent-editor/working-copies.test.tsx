// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { Agent } from "@/lib/records";
import Locale from "@/locales";
import { NEW_AGENT, useWorkingCopies } from "./working-copies";

const listed: Agent = { id: "a1", avatar: "1f600", name: "Listed", context: [], lang: "cn", builtin: false, createdAt: 0 };

describe("the editor dialogs' working copies", () => {
  it("keep a typed name after the dialog closes without saving", () => {
    const { result } = renderHook(() => useWorkingCopies());
    const fresh = result.current.copyOf(NEW_AGENT)!;
    expect(fresh).toMatchObject({ name: Locale.Mask.Item.DefaultTitle, avatar: "gpt-bot", context: [], builtin: false });
    act(() => result.current.change(NEW_AGENT, { ...fresh, name: "Typed" }));
    // Closing is only forgetting which dialog is open; the copy is still there to reopen.
    expect(result.current.copyOf(NEW_AGENT)?.name).toBe("Typed");
  });

  it("start a new agent with a fresh id after each save", () => {
    const { result } = renderHook(() => useWorkingCopies());
    const first = result.current.copyOf(NEW_AGENT)!;
    act(() => result.current.saved(NEW_AGENT));
    const second = result.current.copyOf(NEW_AGENT)!;
    expect(second.id).not.toBe(first.id);
    expect(second.id).toHaveLength(21);
  });

  it("edit a listed agent in a copy of its own until it is saved", () => {
    const { result } = renderHook(() => useWorkingCopies());
    expect(result.current.copyOf("a1", listed)).toBe(listed);
    act(() => result.current.change("a1", { ...listed, knowledgeId: "none" }));
    expect(result.current.copyOf("a1", listed)?.knowledgeId).toBe("none");
    expect(listed.knowledgeId).toBeUndefined();
    act(() => result.current.saved("a1"));
    expect(result.current.copyOf("a1", listed)).toBe(listed);
  });
});
