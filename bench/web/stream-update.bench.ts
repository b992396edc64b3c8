// One streamed update of a reply, as the send flow makes it on every display frame: the
// message owner puts the new version of the reply in the session's list and queues a write
// of that one message (stored at most every 250 ms). Sessions of growing size show whether
// the cost grows with the conversation; it should not. The second row also stores the
// change at once (the write of one message to the message database, an in-memory IndexedDB
// here), as happens when the throttle's time has come.
import "fake-indexeddb/auto";
import "./memory-storage";
import { bench, describe } from "vitest";
import { ChatDataClient } from "@/clients/chat-data";
import { makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage, type ChatMessage } from "@/lib/records";
import { writeMessages } from "@/stores/chat/send/send";
import { flushMessageWrites, replaceSessionMessages, setChatEnvironment, useChatStore } from "@/stores/chat";

const SIZES = [100, 1000, 5000];
// A typical message of a chat: a few sentences of mixed text.
const SENTENCE = "这是一段普通的对话内容，with some English words and `code`. ";

// Signed out: nothing goes to the service.
setChatEnvironment({ data: new ChatDataClient({ baseUrl: "http://127.0.0.1:9", queryClient: makeQueryClient(), token: () => "" }) });

function conversation(sessionId: string, size: number): ChatMessage[] {
  return Array.from({ length: size }, (_, i) =>
    makeMessage({ sessionId, role: i % 2 ? "assistant" : "user", content: SENTENCE.repeat(1 + (i % 7)) }),
  );
}

async function prepare(size: number) {
  const session = { ...makeEmptySession(), id: `bench-${size}` };
  const messages = conversation(session.id, size);
  const reply = makeMessage({ sessionId: session.id, role: "assistant", content: "", streaming: true });
  messages.push(reply);
  // Nine other, smaller conversations stored beside it, as a user would have.
  const others = Array.from({ length: 9 }, (_, i) => ({ ...makeEmptySession(), id: `other-${i}` }));
  useChatStore.setState({ sessions: [session, ...others], currentSessionIndex: 0 });
  await replaceSessionMessages(session.id, messages);
  for (const other of others) await replaceSessionMessages(other.id, conversation(other.id, 50));
  let text = "";
  const next = () => {
    text += "字";
    return { ...reply, content: text };
  };
  return {
    update: () => writeMessages(session.id, [next()], { streaming: true }),
    updateAndStore: async () => {
      writeMessages(session.id, [next()], { streaming: true });
      await flushMessageWrites();
    },
  };
}

for (const size of SIZES) {
  describe(`a session of ${size} messages`, () => {
    let run: Awaited<ReturnType<typeof prepare>>;
    const options = { setup: async () => void (run = await prepare(size)), time: 2000 };
    bench("one streamed update (list and queued write)", () => void run.update(), options);
    bench("one streamed update stored at once (one message written)", () => run.updateAndStore(), options);
  });
}
