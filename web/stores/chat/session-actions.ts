// The session changes the chat screen makes besides sending: context clearing, pinning,
// renaming, the memory reset, message edits and deletes, and the speech toggles. Each acts
// on the current session.
import Locale from "@/locales";
import { messageImages, messageText, type ChatMessage, type ContextPrompt, type MessagePart } from "@/lib/records";
import { chatEnvironment } from "./environment";
import { chatControllers } from "./send/controllers";
import { removeMessages, sessionMessages, updateMessages } from "./messages";
import { useChatStore } from "./store";

const store = () => useChatStore.getState();
const messageCount = () => sessionMessages(store().currentSession()).length;

/** Clears the context (and the memory), or undoes a clear made at the current message count. */
export function toggleClearContext(): void {
  const count = messageCount();
  store().updateCurrentSession((session) => {
    if (session.clearContextIndex === count) {
      delete session.clearContextIndex;
    } else {
      session.clearContextIndex = count;
      session.memoryPrompt = "";
    }
  });
}

/** The ":clear" command: the context is cleared, the memory stays. */
export function clearContextByCommand(): void {
  const count = messageCount();
  store().updateCurrentSession((session) => {
    session.clearContextIndex = count;
  });
}

/** The divider that marks a cleared context was clicked: the context comes back. */
export function revertClearContext(): void {
  store().updateCurrentSession((session) => {
    delete session.clearContextIndex;
  });
}

/** Adds the message to the agent's preset prompts; the toast's action shows them (`onView`). */
export function pinMessage(message: ChatMessage, onView?: () => void): void {
  const prompt: ContextPrompt = { ...message, content: messageText(message) }  // preset prompts hold text only;
  store().updateCurrentSession((session) => {
    session.mask = { ...session.mask, context: [...(session.mask?.context ?? []), prompt] };
  });
  chatEnvironment().showToast(
    Locale.Chat.Actions.PinToastContent,
    onView ? { text: Locale.Chat.Actions.PinToastAction, onClick: onView } : undefined,
  );
}

export function renameSession(topic: string): void {
  store().updateCurrentSession((session) => {
    session.topic = topic;
  });
}

/** Asks first; resolves true when the memory was cleared. */
export async function resetMemory(): Promise<boolean> {
  const sessionId = store().currentSession().id;
  if (!(await chatEnvironment().showConfirm(Locale.Memory.ResetConfirm))) return false;
  // The session asked about, even if another became current while the dialog was open.
  store().updateSession(sessionId, (session) => {
    session.memoryPrompt = "";
  });
  return true;
}

/** New text for a message; its pictures stay. Saved through the message cache. */
export function editMessage(message: ChatMessage, text: string) {
  const images = messageImages(message);
  const content: ChatMessage["content"] =
    images.length === 0
      ? text
      : [{ type: "text", text }, ...images.map((url): MessagePart => ({ type: "image_url", image_url: { url } }))];
  const sessionId = message.sessionId ?? store().currentSession().id;
  const edited = { ...message, content, sessionId };
  updateMessages(sessionId, [edited]);
  return chatEnvironment().data.saveMessage(edited);
}

export function deleteMessage(message: Pick<ChatMessage, "id" | "sessionId">) {
  const sessionId = message.sessionId ?? store().currentSession().id;
  // A reply still streaming stops, so that it cannot write itself back.
  chatControllers.stop(sessionId, message.id);
  return removeMessages(sessionId, [message.id]);
}

export function toggleAsr(): void {
  store().updateCurrentSession((session) => {
    session.asr = !session.asr;
  });
}

/** Leaves speech input mode (the text box comes back), e.g. when there is no microphone. */
export function leaveSpeechInput(): void {
  if (store().currentSession().asr !== true) return;
  store().updateCurrentSession((session) => {
    session.asr = false;
  });
}

export function toggleTts(): void {
  store().updateCurrentSession((session) => {
    session.tts = !session.tts;
    if (!session.tts) console.log("[TTS] stop text to speech mode");
  });
}
