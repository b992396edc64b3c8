import Locale from "@/locales";
import { clientForSession } from "@/clients/chat/chat-client";
import { makeMessage, type ChatSession } from "@/lib/records";
import { useAppConfig, type ModelConfig } from "@/stores/config";
import { sessionMessages } from "../messages";
import { useChatStore } from "../store";
import { chatModelOptions } from "./model-options";
import { memoryMessage, type RequestMessage } from "./context";
import { sessionModelConfig } from "./session-config";
import { estimateMessagesTokens } from "./tokens";
import { summaryModelFor, trimTopic } from "./topic";

/** A conversation gets a title once its estimate reaches this many tokens. */
export const TITLE_MIN_TOKENS = 50;

/**
 * After a finished reply: a title for a conversation still called "新的聊天", and a new
 * memory when the unsummarised history has grown past the threshold. Both requests run in
 * the background and write different fields; their failures are only logged.
 */
export function updateTopicAndMemory(sessionId: string): void {
  const session = useChatStore.getState().sessionById(sessionId);
  if (!session) return;
  const config = sessionModelConfig(session);
  const messages = sessionMessages(session);
  const client = clientForSession(session, chatModelOptions());
  const globalConfig = useAppConfig.getState().modelConfig;

  if (
    useAppConfig.getState().enableAutoGenerateTitle &&
    session.topic === Locale.Store.DefaultTopic &&
    estimateMessagesTokens(messages) >= TITLE_MIN_TOKENS
  ) {
    void client.llm.chat({
      messages: [...messages, makeMessage({ role: "user", content: Locale.Store.Prompt.Topic })],
      config: { model: summaryModelFor(config.model), stream: false },
      sessionConfig: session.mask?.modelConfig,
      globalConfig,
      onFinish: (answer) => {
        const topic = typeof answer === "string" ? trimTopic(answer) : "";
        // A rename made while the title was asked for wins.
        if (useChatStore.getState().sessionById(sessionId)?.topic !== Locale.Store.DefaultTopic) return;
        useChatStore.getState().updateSession(sessionId, (s) => {
          s.topic = topic || Locale.Store.DefaultTopic;
        });
      },
      onError: (error) => console.error("[Topic] ", error),
    });
  }

  const start = Math.max(session.lastSummarizeIndex, session.clearContextIndex ?? 0);
  let candidates: RequestMessage[] = messages.filter((message) => !message.isError).slice(start);
  const length = estimateMessagesTokens(candidates);
  if (length > config.max_tokens) candidates = candidates.slice(-config.historyMessageCount);
  candidates = [memoryMessage(session), ...candidates];
  const newIndex = messages.length;

  if (length > config.compressMessageLengthThreshold && config.sendMemory) {
    summarize(session, config, candidates, newIndex, client, globalConfig);
  }
}

function summarize(
  session: ChatSession,
  config: ModelConfig,
  candidates: RequestMessage[],
  newIndex: number,
  client: ReturnType<typeof clientForSession>,
  globalConfig: ModelConfig,
) {
  const sessionId = session.id;
  const previousMemory = session.memoryPrompt;
  const { max_tokens: _omitted, ...withoutMaxTokens } = config;
  // Partial summaries are shown as they come but not saved: only a finished one replaces
  // the memory, and a failed one leaves the old memory as it was.
  const showDraft = (text: string) => {
    const current = useChatStore.getState().sessionById(sessionId);
    if (current) current.memoryPrompt = text;
  };
  void client.llm.chat({
    messages: [...candidates, makeMessage({ role: "system", content: Locale.Store.Prompt.Summarize, date: "" })],
    config: { ...withoutMaxTokens, stream: true, model: summaryModelFor(config.model) },
    sessionConfig: session.mask?.modelConfig,
    globalConfig,
    onUpdate: showDraft,
    onFinish: (text) => {
      if (!text) {
        showDraft(previousMemory);
        return;
      }
      useChatStore.getState().updateSession(sessionId, (s) => {
        s.lastSummarizeIndex = newIndex;
        s.memoryPrompt = text;
      });
    },
    onError: (error) => {
      showDraft(previousMemory);
      console.error("[Summarize] ", error);
    },
  });
}
