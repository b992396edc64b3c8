"use client";

import { Copy, Pencil, Pin, RotateCw, Square, Trash2 } from "lucide-react";
import { memo, type MouseEvent } from "react";
import Locale from "@/locales";
import { MarkdownView } from "@/components/markdown";
import { showImageModal } from "@/components/ui/dialogs";
import { selectOrCopy } from "@/components/ui/clipboard";
import { messageImages, messageText, type Agent, type ChatMessage } from "@/lib/records";
import { cn } from "@/lib/utils";
import { MessageAvatar } from "./message-avatar";
import { copyMessage, deleteChatMessage, editMessageText, pinChatMessage, retryMessage, stopMessage } from "./message-actions";

export interface MessageItemProps {
  message: ChatMessage;
  sessionId: string;
  isContext: boolean;
  /** Hover actions (by state) are offered. */
  withActions: boolean;
  /** The avatar's edit button is offered (messages of the session only). */
  editable: boolean;
  fontSize: number;
  narrowScreen: boolean;
  userAvatar: string;
  agent: Agent | undefined;
  /** Puts a text into the input box; `onlyIfEmpty` leaves a typed text alone. */
  setInput: (text: string, onlyIfEmpty: boolean) => void;
  openSessionSettings: () => void;
}

function ActionButton({ label, icon, onClick }: { label: string; icon: React.ReactNode; onClick: () => void }) {
  return (
    <button
      type="button"
      onClick={onClick}
      aria-label={label}
      className="flex cursor-pointer items-center gap-1 rounded-md border border-black/10 bg-app-white px-2 py-0.5 text-xs hover:bg-hover dark:border-white/20"
    >
      {icon}
      <span>{label}</span>
    </button>
  );
}

function Pictures({ urls }: { urls: string[] }) {
  if (urls.length === 0) return null;
  return (
    <div className={cn("mt-2 gap-2", urls.length === 1 ? "block" : "grid")} style={urls.length > 1 ? { gridTemplateColumns: `repeat(${urls.length}, minmax(0, 1fr))` } : undefined}>
      {urls.map((url, i) => (
        // eslint-disable-next-line @next/next/no-img-element -- data URLs and object-store pictures
        <img
          key={i}
          src={url}
          alt=""
          onClick={() => showImageModal(url)}
          className={cn("cursor-zoom-in rounded-lg", urls.length === 1 ? "w-full" : "aspect-square w-full object-cover")}
        />
      ))}
    </div>
  );
}

/** One message of the list: avatar with edit, status line, rich text, pictures and actions. */
export const MessageItem = memo(function MessageItem(props: MessageItemProps) {
  const { message, sessionId, isContext, withActions, editable, fontSize, narrowScreen, userAvatar, agent, setInput } = props;
  const isUser = message.role === "user";
  const text = messageText(message);
  const typing = message.preview === true || message.streaming === true;
  const loading = typing && !isUser && text.length === 0;
  const running = message.streaming === true;

  const onContextMenu = (event: MouseEvent<HTMLDivElement>) => {
    if (selectOrCopy(event.currentTarget, text)) {
      event.preventDefault();
      setInput(text, true);
    }
  };

  return (
    <div
      className={cn("group flex w-full", isUser ? "flex-row-reverse" : "flex-row")}
      data-testid="chat-message"
      data-role={message.role}
      data-preview={message.preview || undefined}
      data-streaming={running || undefined}
    >
      <div className={cn("flex min-w-0 flex-col", isUser ? "items-end" : "items-start", narrowScreen ? "max-w-full" : "max-w-[80%]")}>
        <div className={cn("mb-1 flex items-center gap-2", isUser && "flex-row-reverse")}>
          <div className="relative">
            <MessageAvatar role={message.role} userAvatar={userAvatar} agent={agent} />
            {editable && (
              <button
                type="button"
                aria-label={Locale.Chat.Actions.Edit}
                title={Locale.Chat.Actions.Edit}
                onClick={() => void editMessageText(message)}
                className="absolute inset-0 hidden cursor-pointer items-center justify-center rounded-lg bg-app-white/90 group-hover:flex"
              >
                <Pencil size={14} />
              </button>
            )}
          </div>
          {typing && <span className="text-xs opacity-70">{Locale.Chat.Typing}</span>}
        </div>
        <div
          className={cn(
            "max-w-full rounded-[10px] px-3 py-2",
            isUser ? "bg-second" : "bg-app-gray",
          )}
          onContextMenu={onContextMenu}
          onDoubleClick={narrowScreen ? () => setInput(text, false) : undefined}
        >
          <MarkdownView content={text} loading={loading} fontSize={fontSize} data-testid="message-body" />
          <Pictures urls={messageImages(message)} />
        </div>
        <div className={cn("mt-1 flex min-h-6 flex-wrap items-center gap-1.5", isUser && "flex-row-reverse")}>
          <span className="text-xs opacity-70" data-testid="message-date">
            {isContext ? Locale.Chat.IsContext : message.date}
          </span>
          {withActions && (
            <div className="invisible flex gap-1.5 group-hover:visible" data-testid="message-actions">
              {running ? (
                <ActionButton label={Locale.Chat.Actions.Stop} icon={<Square size={12} />} onClick={() => stopMessage(sessionId, message)} />
              ) : (
                <>
                  <ActionButton label={Locale.Chat.Actions.Retry} icon={<RotateCw size={12} />} onClick={() => retryMessage(message)} />
                  <ActionButton label={Locale.Chat.Actions.Delete} icon={<Trash2 size={12} />} onClick={() => deleteChatMessage(message)} />
                  <ActionButton label={Locale.Chat.Actions.Pin} icon={<Pin size={12} />} onClick={() => pinChatMessage(message, props.openSessionSettings)} />
                  <ActionButton label={Locale.Chat.Actions.Copy} icon={<Copy size={12} />} onClick={() => copyMessage(message)} />
                </>
              )}
            </div>
          )}
        </div>
      </div>
    </div>
  );
});
