"use client";

import { forwardRef, Fragment, useCallback, type UIEvent } from "react";
import Locale from "@/locales";
import type { Agent, ChatMessage } from "@/lib/records";
import { clearDividerPosition, showsActions } from "@/components/chat/screen/render-list";
import { drawnRange } from "@/components/chat/screen/windowing";
import { MessageItem } from "./message-item";

export interface MessageListProps {
  items: ChatMessage[];
  /** How many items come before the messages (preset prompts or the greeting). */
  headCount: number;
  /** How many of the session's older messages are not read yet: they sit between the head and `items`' messages. */
  skipped: number;
  contextCount: number;
  windowStart: number;
  sessionId: string;
  /** Ids of the session's own messages (not the greeting or previews). */
  sessionMessageIds: ReadonlySet<string>;
  clearContextIndex: number | undefined;
  examples: string[];
  fontSize: number;
  narrowScreen: boolean;
  userAvatar: string;
  agent: Agent | undefined;
  setInput: (text: string, onlyIfEmpty: boolean) => void;
  openSessionSettings: () => void;
  onRevertClear: () => void;
  onExample: (text: string) => void;
  onScroll: (event: UIEvent<HTMLDivElement>) => void;
  /** Touching or pressing in the list: stop following the end, and let go of the input's focus. */
  onTouchStart: () => void;
  onMouseDown: () => void;
}

/** The items at positions [from, to) of the whole list, with their positions; those not read yet are left out. */
function drawnItems(items: ChatMessage[], from: number, to: number, headCount: number, skipped: number): [number, ChatMessage][] {
  const drawn: [number, ChatMessage][] = [];
  for (let position = from; position < to; position++) {
    if (position < headCount) drawn.push([position, items[position]]);
    else if (position >= headCount + skipped) drawn.push([position, items[position - skipped]]);
  }
  return drawn;
}

/** The scrolling list of the drawn window of messages, with the context divider and the examples. */
export const MessageList = forwardRef<HTMLDivElement, MessageListProps>(function MessageList(props, ref) {
  const { items, contextCount, windowStart, sessionId, setInput, openSessionSettings } = props;
  const [from, to] = drawnRange(windowStart, items.length + props.skipped);
  const drawn = drawnItems(items, from, to, props.headCount, props.skipped);
  const divider = clearDividerPosition(contextCount, props.clearContextIndex);
  const stableSetInput = useCallback((text: string, onlyIfEmpty: boolean) => setInput(text, onlyIfEmpty), [setInput]);

  return (
    <div
      ref={ref}
      className="relative min-h-0 flex-1 overflow-y-auto overflow-x-hidden px-4 py-4 sm:px-5"
      data-testid="message-list"
      data-window-start={from}
      onScroll={props.onScroll}
      onTouchStart={props.onTouchStart}
      onMouseDown={props.onMouseDown}
    >
      <div className="flex flex-col gap-4">
        {drawn.map(([position, message]) => {
          return (
            <Fragment key={message.id}>
              <MessageItem
                message={message}
                sessionId={sessionId}
                isContext={position < contextCount}
                withActions={showsActions(message, position, contextCount)}
                editable={props.sessionMessageIds.has(message.id) && !message.preview}
                fontSize={props.fontSize}
                narrowScreen={props.narrowScreen}
                userAvatar={props.userAvatar}
                agent={props.agent}
                setInput={stableSetInput}
                openSessionSettings={openSessionSettings}
              />
              {position === divider && (
                <button
                  type="button"
                  data-testid="clear-context-divider"
                  onClick={props.onRevertClear}
                  className="group/divider flex cursor-pointer items-center gap-3 text-xs opacity-70 hover:opacity-100"
                >
                  <span className="h-px flex-1 bg-black/10 dark:bg-white/20" />
                  <span className="group-hover/divider:hidden">{Locale.Context.Clear}</span>
                  <span className="hidden group-hover/divider:inline">{Locale.Context.Revert}</span>
                  <span className="h-px flex-1 bg-black/10 dark:bg-white/20" />
                </button>
              )}
            </Fragment>
          );
        })}
        {props.examples.length > 0 && (
          <div className="flex flex-wrap gap-2" data-testid="chat-examples">
            {props.examples.map((example, i) => (
              <button
                key={i}
                type="button"
                onClick={() => props.onExample(example)}
                className="cursor-pointer rounded-[10px] border border-black/10 bg-app-white px-3 py-1.5 text-left text-sm hover:border-primary dark:border-white/20"
              >
                {example}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
});
