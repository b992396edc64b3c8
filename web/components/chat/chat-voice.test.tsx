// @vitest-environment jsdom
// Speech input in the chat view: the hold-to-talk button in place of the box, recognised
// sentences sent like typed text, and a microphone that cannot be had.
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, messageText, type ChatSession } from "@/lib/records";
import Locale from "@/locales";
import { cachedMessages, setChatEnvironment, toggleAsr, useChatStore } from "@/stores/chat";
import { ChatView } from "./chat-view";
import { registerChatPlugIns } from "./plug-ins";
import { useChatVoice } from "./use-voice";

vi.mock("next/navigation", () => ({ useRouter: () => ({ push: () => {} }), usePathname: () => "/chat" }));

HTMLElement.prototype.scrollTo ??= () => {};
// jsdom has no pointer events; as mouse events they carry the button that was pressed.
(globalThis as { PointerEvent?: unknown }).PointerEvent ??= class PointerEvent extends MouseEvent {};

const store = () => useChatStore.getState();
const session = (id: string): ChatSession => ({ ...makeEmptySession(), id, topic: id });
const box = () => screen.queryByTestId("chat-input") as HTMLTextAreaElement | null;
const talk = () => screen.getByTestId("push-to-talk");
let restore: () => void;
let toasts: string[];

function CurrentChat({ voice = false }: { voice?: boolean }) {
  const current = useChatStore((state) => state.sessions[state.currentSessionIndex]);
  return (
    <>
      {voice && <Voice />}
      {current ? <ChatView key={current.id} session={current} /> : null}
    </>
  );
}
function Voice() {
  useChatVoice();
  return null;
}

/** Types a draft, then switches speech input on. */
async function draftThenSpeechMode(draft: string) {
  fireEvent.change(box()!, { target: { value: draft } });
  act(() => toggleAsr());
  await waitFor(() => expect(box()).toBeNull());
}

beforeEach(() => {
  localStorage.clear();
  toasts = [];
  // Signed out; replies go to a closed port and fail, which leaves the question in place.
  restore = setChatEnvironment({
    data: new ChatDataClient({ baseUrl: "http://127.0.0.1:9/quorvel", queryClient: makeQueryClient(), token: () => "" }),
    models: { baseUrl: "http://127.0.0.1:9/quorvel" },
    showToast: (text) => void toasts.push(text),
  });
  useChatStore.setState({ sessions: [session("a"), session("b")], currentSessionIndex: 1 });
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  restore();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe("holding 按住说话", () => {
  let sentences: ((text: string) => void)[];
  let stops: number;
  let unregister: () => void;
  beforeEach(() => {
    sentences = [];
    stops = 0;
    unregister = registerChatPlugIns({
      speech: {
        startSpeechRecognition: (onSentence) => void sentences.push(onSentence),
        stopSpeechRecognition: () => void stops++,
      },
    });
  });
  afterEach(() => unregister());

  it("sends each recognised sentence as the user's message and gives the box back with its text", async () => {
    render(<CurrentChat />);
    await draftThenSpeechMode("half a question");

    fireEvent.pointerDown(talk(), { button: 2 });
    expect(sentences).toHaveLength(0);
    fireEvent.pointerDown(talk(), { button: 0 });
    expect(talk().getAttribute("aria-pressed")).toBe("true");
    fireEvent.pointerUp(talk());
    expect(stops).toBe(1);
    expect(talk().getAttribute("aria-pressed")).toBe("false");

    // One press can bring several sentences, each its own message; empty ones are ignored.
    act(() => sentences[0]("hello from the microphone"));
    act(() => sentences[0]("  "));
    act(() => sentences[0]("and a second sentence"));
    await waitFor(() =>
      expect((cachedMessages("b") ?? []).filter((m) => m.role === "user").map(messageText)).toEqual([
        "hello from the microphone",
        "and a second sentence",
      ]),
    );

    act(() => toggleAsr());
    await waitFor(() => expect(box()?.value).toBe("half a question"));
  });

  it("is held with Space or Enter from the keyboard", async () => {
    render(<CurrentChat />);
    await draftThenSpeechMode("");
    for (const key of [" ", "Enter"]) {
      fireEvent.keyDown(talk(), { key });
      fireEvent.keyDown(talk(), { key, repeat: true });
      fireEvent.keyUp(talk(), { key });
    }
    expect(sentences).toHaveLength(2);
    expect(stops).toBe(2);
  });

  it("runs a sentence that is a chat command instead of sending it", async () => {
    render(<CurrentChat />);
    await draftThenSpeechMode("kept");
    fireEvent.pointerDown(talk(), { button: 0 });
    fireEvent.pointerUp(talk());
    act(() => sentences[0]("new"));
    await waitFor(() => expect(store().sessions).toHaveLength(3));
    expect(cachedMessages("b") ?? []).toEqual([]);
  });
});

describe("a microphone that cannot be had", () => {
  it.each([
    { what: "no microphone at all", mediaDevices: undefined, text: Locale.Voice.MicrophoneMissing },
    {
      what: "a refused permission",
      mediaDevices: { getUserMedia: () => Promise.reject(new DOMException("refused", "NotAllowedError")) },
      text: Locale.Voice.MicrophoneRefused,
    },
  ])("$what is said once and the text box comes back with its text", async ({ mediaDevices, text }) => {
    vi.stubGlobal("navigator", { ...navigator, mediaDevices });
    render(<CurrentChat voice />);
    await draftThenSpeechMode("typed before");
    fireEvent.pointerDown(talk(), { button: 0 });
    await waitFor(() => expect(box()?.value).toBe("typed before"));
    fireEvent.pointerUp(document.body);
    expect(toasts).toEqual([text]);
    expect(store().currentSession().asr).toBe(false);
  });
});
