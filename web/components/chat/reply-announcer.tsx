"use client";

import { useEffect, useRef, useState } from "react";
import Locale from "@/locales";
import type { ChatMessage } from "@/lib/records";
import { replyAnnouncement } from "./screen/reply-announcement";

/**
 * A polite live region beside the message list. The list itself is not live: it would be
 * read again with every piece of a streamed reply.
 */
export function ReplyAnnouncer({ messages }: { messages: readonly ChatMessage[] }) {
  const streamingId = useRef<string | undefined>(undefined);
  const [text, setText] = useState("");
  useEffect(() => {
    const next = replyAnnouncement(streamingId.current, messages);
    streamingId.current = next.streamingId;
    if (next.say) setText(next.say.kind === "started" ? Locale.A11y.Replying : Locale.A11y.ReplyDone(next.say.text));
  }, [messages]);
  return (
    <div role="status" aria-live="polite" aria-atomic="true" className="sr-only" data-testid="reply-announcer">
      {text}
    </div>
  );
}
