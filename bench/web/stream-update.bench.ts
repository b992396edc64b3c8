// One streamed update of a reply, as the send flow makes it on every display frame: the
// reply replaced in the session's cached message list and the session stored, which
// writes the whole chat store to local storage. Sessions of growing size show how the
// cost grows with the conversation.
import "./memory-storage";
import { bench, describe } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatMessage } from "@/lib/records";
import { writeMessages } from "@/stores/chat/send/send";
import { cachedMessages, setChatEnvironment, setCachedMessages, useChatStore } from "@/stores/chat";

const SIZES = [100, 1000, 5000];
// A typical message of a chat: a few sentences of mixed text.
const SENTENCE = "这是一段普通的对话内容，with some English words and `code`. ";

setChatEnvironment({ data: new ChatDataClient({ baseUrl: "http://127.0.0.1:9", queryClient: makeQueryClient() }) });

function conversation(sessionId: string, size: number): ChatMessage[] {
  return Array.from({ length: size }, (_, i) =>
    makeMessage({ sessionId, role: i % 2 ? "assistant" : "user", content: SENTENCE.repeat(1 + (i % 7)) }),
  );
}

function prepare(size: number) {
  const session = { ...makeEmptySession(), id: `bench-${size}` };
  const messages = conversation(session.id, size);
  const reply = makeMessage({ sessionId: session.id, role: "assistant", content: "", streaming: true });
  messages.push(reply);
  session.messages = messages;
  // Nine other, smaller conversations stored beside it, as a user would have.
  const others = Array.from({ length: 9 }, (_, i) => {
    const other = { ...makeEmptySession(), id: `other-${i}` };
    other.messages = conversation(other.id, 50);
    return other;
  });
  useChatStore.setState({ sessions: [session, ...others], currentSessionIndex: 0 });
  setCachedMessages(session.id, messages);
  let text = "";
  const next = () => {
    text += "字";
    return { ...reply, content: text };
  };
  return {
    update: () => writeMessages(session.id, [next()]),
    // The two halves of an update, to see which one grows.
    cacheOnly: () => {
      const changed = next();
      setCachedMessages(session.id, cachedMessages(session.id)!.map((m) => (m.id === changed.id ? changed : m)));
    },
    storeOnly: () => useChatStore.getState().updateSession(session.id, (s) => void (s.messages = s.messages.slice()), false),
  };
}

for (const size of SIZES) {
  describe(`a session of ${size} messages`, () => {
    let run = prepare(size);
    const options = { setup: () => void (run = prepare(size)), time: 2000 };
    bench("one streamed update (cache and store write)", () => run.update(), options);
    bench("  of which the message cache", () => run.cacheOnly(), options);
    bench("  of which the store write", () => run.storeOnly(), options);
  });
}
