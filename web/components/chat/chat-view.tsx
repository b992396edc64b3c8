"use client";

import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { commandOfText, type ChatCommandName } from "@/components/chat/screen/commands";
import { buildRenderList } from "@/components/chat/screen/render-list";
import type { ChatSession } from "@/lib/records";
import { ChatActions } from "@/stores/chat/send";
import { useMobileScreen } from "@/lib/hooks";
import { useAppConfig } from "@/stores/config";
import { greetingMessage, revertClearContext } from "@/stores/chat";
import { LocalKey, unfinishedInputKey } from "@/stores/keys";
import { readStorage, removeStorage, writeStorage } from "@/stores/storage";
import { LoadingView } from "@/components/ui/loading-view";
import { ChatHeader } from "./chat-header";
import { ChatInput, type ChatInputHandle } from "./chat-input";
import { InputActions } from "./input-actions";
import { MessageList } from "./message-list";
import { ReplyAnnouncer } from "./reply-announcer";
import { chatPlugIns } from "./plug-ins";
import { SessionSettingsDialog, TopicDialog } from "./session-dialogs";
import { useChatCommands } from "./use-chat-commands";
import { useChatMessages } from "./use-chat-messages";
import { useMessageWindow } from "./use-message-window";

// The draft is read once when the view opens and written when it closes; kept outside
// React state so the closing write sees the last text. `forget` empties it at once, for a
// command that is about to switch the session (the box's own clearing comes too late).
function useDraft(sessionId: string, input: string, setInput: (text: string) => void): () => void {
  const latest = useRef(input);
  latest.current = input;
  useEffect(() => {
    const key = unfinishedInputKey(sessionId);
    const draft = readStorage(key);
    if (draft && latest.current === "") {
      setInput(draft);
      latest.current = draft;
      removeStorage(key);
    }
    return () => {
      if (latest.current.trim() !== "") writeStorage(key, latest.current);
    };
  }, [sessionId, setInput]);
  return useCallback(() => {
    latest.current = "";
  }, []);
}

/** The chat of one session: header, message list, action bar and input. Remounted per session. */
export function ChatView({ session }: { session: ChatSession }) {
  const narrowScreen = useMobileScreen() ?? false;
  const fontSize = useAppConfig((config) => config.fontSize);
  const submitKey = useAppConfig((config) => config.submitKey);
  const userAvatar = useAppConfig((config) => config.avatar);
  const sendPreviewBubble = useAppConfig((config) => config.sendPreviewBubble);
  const { messages, loading, skipped } = useChatMessages(session);
  const commands = useChatCommands();
  const inputRef = useRef<ChatInputHandle>(null);
  const mounted = useRef(true);
  const [input, setInput] = useState("");
  const [sending, setSending] = useState(false);
  const [dialog, setDialog] = useState<"topic" | "settings" | undefined>();

  const forgetDraft = useDraft(session.id, input, setInput);

  const { items, contextCount, headCount } = useMemo(
    () =>
      buildRenderList({
        context: session.mask?.context ?? [],
        hideContext: session.mask?.hideContext === true,
        messages,
        greeting: greetingMessage(),
        sending,
        inputText: input,
        sendPreviewBubble,
      }),
    [session.mask, messages, sending, input, sendPreviewBubble],
  );
  const sessionMessageIds = useMemo(() => new Set(messages.map((m) => m.id)), [messages]);
  // The window counts the older messages not read yet, so it stays put when they arrive.
  const view = useMessageWindow(items.length + skipped, narrowScreen);

  useEffect(() => {
    mounted.current = true;
    if (window.innerWidth > 600) inputRef.current?.focus();
    return () => {
      mounted.current = false;
    };
  }, []);

  const openSessionSettings = useCallback(() => setDialog("settings"), []);
  const setInputFromMessage = useCallback((text: string, onlyIfEmpty: boolean) => {
    setInput((current) => (onlyIfEmpty && current !== "" ? current : text));
  }, []);

  const send = (text: string, images: string[]) => {
    setSending(true);
    ChatActions.onUserInput(text, images)
      .catch((error: unknown) => console.error("[Chat] sending failed", error))
      .finally(() => mounted.current && setSending(false));
    view.setAutoScroll(true);
  };

  const runCommand = (name: string): boolean => {
    const command = commandOfText(name);
    if (!command) return false;
    forgetDraft();
    commands[command as ChatCommandName]();
    return true;
  };

  // A spoken sentence leaves the hidden box's text (and the draft it becomes) alone.
  const submit = (text: string, images: string[], options: { spoken?: boolean } = {}): boolean => {
    if (text.trim() === "") return false;
    const command = commandOfText(text);
    if (command) {
      if (!options.spoken) {
        setInput("");
        forgetDraft();
      }
      commands[command]();
      return true;
    }
    send(text, images);
    writeStorage(LocalKey.LastInput, text);
    if (options.spoken) return true;
    setInput("");
    if (!narrowScreen) inputRef.current?.focus();
    return true;
  };

  const blurInput = () => {
    const active = document.activeElement;
    if (active instanceof HTMLTextAreaElement && active.dataset.testid === "chat-input") active.blur();
  };

  return (
    <div className="flex h-full min-h-0 w-full flex-col" data-testid="chat-view" data-session-id={session.id}>
      <ChatHeader
        topic={session.topic}
        messageCount={skipped + messages.length}
        contextCount={session.mask?.context?.length ?? 0}
        narrowScreen={narrowScreen}
        atBottom={view.atBottom}
        openTopic={() => setDialog("topic")}
        openExporter={() => chatPlugIns().openExporter?.(session)}
        openSessionSettings={openSessionSettings}
      />
      {loading ? (
        <div className="min-h-0 flex-1">
          <LoadingView />
        </div>
      ) : (
        <MessageList
          ref={view.listRef}
          items={items}
          headCount={headCount}
          skipped={skipped}
          contextCount={contextCount}
          windowStart={view.windowStart}
          sessionId={session.id}
          sessionMessageIds={sessionMessageIds}
          clearContextIndex={session.clearContextIndex}
          examples={session.mask?.examples ?? []}
          fontSize={fontSize}
          narrowScreen={narrowScreen}
          userAvatar={userAvatar}
          agent={session.mask}
          setInput={setInputFromMessage}
          openSessionSettings={openSessionSettings}
          onRevertClear={revertClearContext}
          onExample={(text) => send(text, [])}
          onScroll={view.onScroll}
          onTouchStart={() => {
            view.setAutoScroll(false);
            blurInput();
          }}
          onMouseDown={blurInput}
        />
      )}
      <ReplyAnnouncer messages={messages} />
      <div className="shrink-0 border-t border-black/10 px-4 pb-4 pt-2 dark:border-white/15">
        <InputActions
          atBottom={view.atBottom}
          asr={session.asr === true}
          tts={session.tts === true}
          scrollToLatest={view.scrollToLatest}
          openSessionSettings={openSessionSettings}
        />
        <ChatInput
          ref={inputRef}
          input={input}
          setInput={setInput}
          submitKey={submitKey}
          narrowScreen={narrowScreen}
          asr={session.asr === true}
          submit={submit}
          runCommand={runCommand}
          scrollToLatest={view.scrollToLatest}
        />
      </div>
      {dialog === "topic" && <TopicDialog session={session} onClose={() => setDialog(undefined)} />}
      {dialog === "settings" && <SessionSettingsDialog sessionId={session.id} onClose={() => setDialog(undefined)} />}
    </div>
  );
}
