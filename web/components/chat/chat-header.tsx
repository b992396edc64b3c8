"use client";

import { ArrowLeft, Pencil, Share2 } from "lucide-react";
import { useRouter } from "next/navigation";
import Locale from "@/locales";
import { cn } from "@/lib/utils";

export interface ChatHeaderProps {
  topic: string;
  messageCount: number;
  contextCount: number;
  narrowScreen: boolean;
  atBottom: boolean;
  openTopic: () => void;
  openExporter: () => void;
  openSessionSettings: () => void;
}

/** The chat's title bar, and the preset-prompt bar while the list is scrolled up. */
export function ChatHeader(props: ChatHeaderProps) {
  const router = useRouter();
  return (
    <div className="relative shrink-0 border-b border-black/10 dark:border-white/15">
      <div className="flex items-center gap-2 px-4 py-3">
        {props.narrowScreen && (
          <button type="button" aria-label={Locale.Chat.Actions.ChatList} title={Locale.Chat.Actions.ChatList} onClick={() => router.push("/")} className="cursor-pointer rounded-md p-1.5 hover:bg-hover">
            <ArrowLeft size={18} />
          </button>
        )}
        <div className="min-w-0 flex-1">
          <button type="button" onClick={props.openTopic} className="block max-w-full cursor-pointer truncate text-left text-lg font-semibold" data-testid="chat-topic">
            {props.topic || Locale.Store.DefaultTopic}
          </button>
          <div className="text-xs opacity-70" data-testid="chat-subtitle">{Locale.Chat.SubTitle(props.messageCount)}</div>
        </div>
        {!props.narrowScreen && (
          <button type="button" aria-label={Locale.Chat.Rename} title={Locale.Chat.Rename} onClick={props.openTopic} className="cursor-pointer rounded-md p-2 hover:bg-hover">
            <Pencil size={16} />
          </button>
        )}
        <button type="button" aria-label={Locale.Chat.Actions.Export} title={Locale.Chat.Actions.Export} onClick={props.openExporter} className="cursor-pointer rounded-md p-2 hover:bg-hover">
          <Share2 size={16} />
        </button>
      </div>
      <button
        type="button"
        onClick={props.openSessionSettings}
        data-testid="context-bar"
        className={cn(
          "absolute inset-x-0 top-full z-10 cursor-pointer bg-second px-4 py-1 text-left text-xs",
          props.atBottom && "hidden",
        )}
      >
        {Locale.Context.Toast(props.contextCount)}
      </button>
    </div>
  );
}
