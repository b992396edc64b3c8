// @vitest-environment jsdom
// The chat view as the chat screen mounts it (one per current session), driven through its
// input box as a user types.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatSession } from "@/lib/records";
import { appendMessages, cachedMessages, closeMessageDb, replaceSessionMessages, setChatEnvironment, useChatStore } from "@/stores/chat";
import { MessageDb } from "@/stores/chat/message-db";
import { unfinishedInputKey } from "@/stores/keys";
import { ChatView } from "./chat-view";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: () => {} }), usePathname: () => "/chat" }));

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 10_000 };

// jsdom lays nothing out; the list's scrolling has nothing to do here.
HTMLElement.prototype.scrollTo ??= () => {};

const store = () => useChatStore.getState();
const session = (id: string): ChatSession => ({ ...makeEmptySession(), id, topic: id });
let restore: () => void;
let queryClient: ReturnType<typeof makeQueryClient>;

function CurrentChat() {
  const current = useChatStore((state) => state.sessions[state.currentSessionIndex]);
  return current ? <ChatView key={current.id} session={current} /> : null;
}

const box = () => screen.getByTestId("chat-input") as HTMLTextAreaElement;

async function typeAndEnter(text: string) {
  fireEvent.change(box(), { target: { value: text } });
  fireEvent.keyDown(box(), { key: "Enter", code: "Enter", keyCode: 13 });
}

beforeEach(() => {
  localStorage.clear();
  // Signed out, with no service: the commands here only move between local sessions.
  queryClient = makeQueryClient();
  restore = setChatEnvironment({
    data: new ChatDataClient({ baseUrl: "http://127.0.0.1:9/quorvel", queryClient, token: () => "" }),
    showToast: () => {},
  });
  useChatStore.setState({ sessions: [session("a"), session("b"), session("c")], currentSessionIndex: 1 });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  restore();
  vi.restoreAllMocks();
});

describe("a chat command typed in the box", () => {
  // Typed with ":" the command is picked from the hints; without, it is submitted as text.
  it.each([":new", "new", ":next", "prev", ":del", "del"])("%s leaves no draft behind in the session it left", async (text) => {
    render(<CurrentChat />);
    await typeAndEnter(text);
    await waitFor(() => expect(screen.getByTestId("chat-view").dataset.sessionId).not.toBe("b"), PATIENCE);
    expect(localStorage.getItem(unfinishedInputKey("b"))).toBeNull();

    // Back in the session it was typed in (when it still exists), the box is empty.
    const index = store().sessions.findIndex((s) => s.id === "b");
    if (index < 0) return;
    act(() => store().selectSession(index));
    await waitFor(() => expect(screen.getByTestId("chat-view").dataset.sessionId).toBe("b"), PATIENCE);
    expect(box().value).toBe("");
  }, 20_000);

  it("keeps ordinary unsent text as the session's draft", async () => {
    render(<CurrentChat />);
    fireEvent.change(box(), { target: { value: "half a question" } });
    act(() => store().selectSession(0));
    await waitFor(() => expect(screen.getByTestId("chat-view").dataset.sessionId).toBe("a"), PATIENCE);
    expect(localStorage.getItem(unfinishedInputKey("b"))).toBe("half a question");
    act(() => store().selectSession(1));
    await waitFor(() => expect(box().value).toBe("half a question"), PATIENCE);
  });
});

describe("messages that arrive after the view opened", () => {
  const numbered = (count: number, from = 1) =>
    Array.from({ length: count }, (_, i) => makeMessage({ role: i % 2 === 0 ? "user" : "assistant", content: `message ${from + i}` }));
  const windowStart = () => screen.getByTestId("message-list").dataset.windowStart;
  const lastBody = () => screen.getAllByTestId("chat-message").at(-1)?.querySelector('[data-testid="message-body"]')?.textContent;

  it("move the drawn window to the newest page while the list follows its end", async () => {
    render(<CurrentChat />);
    await waitFor(() => expect(windowStart()).toBe("0"), PATIENCE);
    // The service's answer (or the database read) lands after the first draw: greeting + 100.
    await act(() => replaceSessionMessages("b", numbered(100)));
    await waitFor(() => expect(windowStart()).toBe("86"), PATIENCE);
    // The Markdown renderer loads on first use, which can take a while on a busy machine.
    await waitFor(() => expect(lastBody()).toContain("message 100"), { timeout: 20_000 });
    // Then a new pair arrives at the end; the window follows again.
    await act(() => appendMessages("b", numbered(2, 101)));
    await waitFor(() => expect(windowStart()).toBe("88"), PATIENCE);
    await waitFor(() => expect(lastBody()).toContain("message 102"), PATIENCE);
  }, 40_000);

  it("show a stored session's newest page before the whole list is read, and keep it drawn when the rest arrives", async () => {
    await replaceSessionMessages("b", numbered(100));
    await closeMessageDb();
    queryClient.clear();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const load = MessageDb.prototype.load;
    vi.spyOn(MessageDb.prototype, "load").mockImplementation(async function (this: MessageDb, id: string) {
      await held;
      return load.call(this, id);
    });

    render(<CurrentChat />);
    await waitFor(() => expect(lastBody()).toContain("message 100"), { timeout: 20_000 });
    expect(windowStart()).toBe("86");
    expect(screen.getByTestId("chat-subtitle").textContent).toContain("100");
    const newest = screen.getAllByTestId("chat-message").at(-1);

    release();
    await waitFor(() => expect(cachedMessages("b")).toHaveLength(100), PATIENCE);
    expect(windowStart()).toBe("86");
    expect(screen.getAllByTestId("chat-message").at(-1)).toBe(newest);
    expect(screen.getAllByTestId("chat-message")).toHaveLength(15);
  }, 40_000);
});
