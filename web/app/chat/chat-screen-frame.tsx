"use client";

import Locale from "@/locales";

/** The chat screen's frame: the session list beside the chat view, which fill it. */
export function ChatScreenFrame() {
  return (
    <div className="flex h-full w-full" data-testid="chat-screen">
      <div id="app-body" className="flex h-full min-w-0 flex-1 flex-col">
        <div className="p-5 text-lg font-semibold">{Locale.Store.DefaultTopic}</div>
      </div>
    </div>
  );
}
