import { clientForSession } from "@/clients/chat/chat-client";
import { formatAsJsonBlock } from "@/clients/chat/format";
import { makeMessage, messageText, type ChatMessage, type MessagePart } from "@/lib/records";
import { currentToken } from "@/stores/access";
import { useAppConfig } from "@/stores/config";
import { chatEnvironment } from "../environment";
import { appendMessages, loadSessionMessages, updateMessages } from "../messages";
import { useChatStore, type SessionChange } from "../store";
import { chatModelOptions } from "./model-options";
import { buildRequestMessages } from "./context";
import { chatControllers } from "./controllers";
import { updateTopicAndMemory } from "./memory";
import { sessionModelConfig } from "./session-config";
import { fillInputTemplate } from "./template";
import { failureKindOf } from "@/clients/chat/completion";

/** The voice read-aloud uses when the agent names none. */
export const DEFAULT_VOICE = "xiaoyun";

/**
 * Puts new versions of some messages into the session's list (the message owner stores
 * only them), and applies `change` to the session record when there is one. Returns false,
 * changing nothing, when none of them is in the list any more (deleted, or retried).
 */
export function writeMessages(
  sessionId: string,
  changed: ChatMessage[],
  options: { synced?: boolean; streaming?: boolean; saved?: boolean; change?: SessionChange } = {},
): boolean {
  if (!updateMessages(sessionId, changed, { streaming: options.streaming, sync: options.saved })) return false;
  if (options.change || options.synced) {
    useChatStore.getState().updateSession(sessionId, options.change ?? (() => {}), options.synced ?? false);
  }
  return true;
}

/**
 * Sends the user's text (and up to three pictures as data URLs) in the current session, or
 * in the session `inSession` (a resend stays where it started, whichever session the user
 * has moved to; nothing is sent when that session has been deleted meanwhile).
 * Resolves once the request has been handed to the model client; the reply arrives later
 * and, whatever happens, ends finished or visibly failed.
 */
export async function onUserInput(text: string, images: string[] = [], inSession?: string): Promise<void> {
  const store = useChatStore.getState();
  const session = inSession === undefined ? store.currentSession() : store.sessionById(inSession);
  if (!session) return;
  const sessionId = session.id;
  const config = sessionModelConfig(session);
  const environment = chatEnvironment();

  const filled = fillInputTemplate(text, config);
  const content: ChatMessage["content"] =
    images.length > 0
      ? [{ type: "text", text: filled }, ...images.map((url): MessagePart => ({ type: "image_url", image_url: { url } }))]
      : filled;
  let question = makeMessage({ role: "user", content, sessionId });
  let reply = makeMessage({ role: "assistant", content: "", streaming: true, sessionId, model: config.model });

  const history = await loadSessionMessages(sessionId);
  const requestMessages = [...buildRequestMessages(session, config, history), question];

  const client = clientForSession(session, chatModelOptions());
  // The reply counts as running from its first draw, before the client hands over the
  // request's own handle: the repair must not take its typing mark (and Stop) away, as it
  // would where the webview cannot read the reply's date back. Stop pressed meanwhile
  // stops the request as soon as it starts. The request's end (finish or error) removes it.
  const starting = new AbortController();
  chatControllers.add(sessionId, reply.id, starting);
  try {
    await appendMessages(sessionId, [question, reply]);
  } catch (error) {
    chatControllers.remove(sessionId, reply.id);
    throw error;
  }

  const tools = session.mask?.tools;
  const stream = tools === undefined || tools === null;
  environment.readingQueue?.initQueue();

  const voice = () => useChatStore.getState().sessionById(sessionId)?.mask?.voice ?? DEFAULT_VOICE;
  const readsAloud = () => useChatStore.getState().sessionById(sessionId)?.tts === true;
  const finishRequest = () => chatControllers.remove(sessionId, reply.id);

  await client.llm.chat({
    messages: requestMessages,
    tools,
    baseId: session.knowledge?.id,
    accountToken: session.knowledge?.id ? currentToken() : undefined,
    config: { ...config, stream },
    sessionConfig: session.mask?.modelConfig,
    globalConfig: useAppConfig.getState().modelConfig,
    onUpdate: (textSoFar) => {
      reply = { ...reply, streaming: true, ...(textSoFar ? { content: textSoFar } : {}) };
      if (!writeMessages(sessionId, [reply], { streaming: true })) return;
      if (readsAloud()) chatEnvironment().readingQueue?.updateQueue(messageText(reply), voice());
    },
    onFinish: (finalText) => {
      finishRequest();
      reply = { ...reply, streaming: false, ...(finalText ? { content: finalText } : {}) };
      const length = finalText ? finalText.length : 0;
      const change: SessionChange = (s) => {
        s.lastUpdate = Date.now();
        s.stat = { ...s.stat, charCount: (s.stat?.charCount ?? 0) + length };
      };
      if (!writeMessages(sessionId, [reply], finalText ? { change, saved: true } : {})) return;
      if (finalText) updateTopicAndMemory(sessionId);
      if (readsAloud()) chatEnvironment().readingQueue?.finishQueue(messageText(reply), voice());
    },
    onError: (error) => {
      const aborted = failureKindOf(error) === "aborted";
      reply = {
        ...reply,
        content: `${messageText(reply)}\n\n${formatAsJsonBlock({ error: true, message: error.message })}`,
        streaming: false,
      };
      if (!aborted) {
        question = { ...question, isError: true };
        reply.isError = true;
      }
      writeMessages(sessionId, aborted ? [reply] : [question, reply], { synced: true });
      finishRequest();
      console.error("[Chat] failed ", error);
    },
    onController: (controller) => {
      if (starting.signal.aborted) controller.abort();
      chatControllers.add(sessionId, reply.id, controller);
    },
  });
}
