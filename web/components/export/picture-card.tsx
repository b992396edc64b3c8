"use client";

import { forwardRef } from "react";
import Locale from "@/locales";
import { MarkdownView } from "@/components/markdown";
import { AgentMark } from "@/components/chat/message-avatar";
import { Avatar } from "@/components/ui/avatar";
import { Logo } from "@/components/ui/logo";
import { buildSettings } from "@/lib/build-settings";
import { exportTime, type ExportMessage } from "@/lib/export";
import { messageImages, messageText, type Agent } from "@/lib/records";

export interface PictureCardProps {
  topic: string;
  messages: readonly ExportMessage[];
  agent: Agent;
  model: string;
  userAvatar: string;
}

function siteDomain(): string {
  try {
    return new URL(buildSettings.siteUrl).host;
  } catch {
    return buildSettings.siteUrl;
  }
}

/** The exported picture: always the light theme, whatever the app's theme is. */
export const PictureCard = forwardRef<HTMLDivElement, PictureCardProps>(function PictureCard(
  { topic, messages, agent, model, userAvatar },
  ref,
) {
  return (
    <div ref={ref} data-testid="export-card" className="light w-full bg-white p-5 text-[#303030]" style={{ colorScheme: "light" }}>
      <div className="flex items-center justify-between gap-4 border-b border-black/10 pb-4">
        <div className="flex items-center gap-3">
          <Logo size={30} />
          <div>
            <div className="text-base font-bold">{Locale.Exporter.Card.Title}</div>
            <div className="text-xs opacity-70">
              {Locale.Exporter.Card.SharedFrom} {siteDomain()}
            </div>
          </div>
        </div>
        <div className="flex items-center gap-1">
          <Avatar avatar={userAvatar} size={20} />
          <span className="text-sm opacity-70">&amp;</span>
          <AgentMark agent={agent} />
        </div>
      </div>
      <div className="space-y-0.5 py-3 text-xs opacity-80">
        <div>{Locale.Exporter.Model}: {model}</div>
        <div>{Locale.Exporter.Messages}: {messages.length}</div>
        <div>{Locale.Exporter.Topic}: {topic}</div>
        <div>{Locale.Exporter.Time}: {exportTime(messages)}</div>
      </div>
      <div className="space-y-4">
        {messages.map((message, index) => (
          <div key={message.id ?? `context-${index}`} className={message.role === "user" ? "flex flex-row-reverse gap-2" : "flex gap-2"}>
            <div className="shrink-0">{message.role === "user" ? <Avatar avatar={userAvatar} size={20} /> : <AgentMark agent={agent} />}</div>
            <div className={message.role === "user" ? "min-w-0 rounded-[10px] bg-[#e7f8ff] px-3 py-2" : "min-w-0 rounded-[10px] bg-[#f3f3f3] px-3 py-2"}>
              <MarkdownView content={messageText(message)} fontSize={14} />
              {messageImages(message).map((url, i) =>
                url ? (
                  // eslint-disable-next-line @next/next/no-img-element -- the message's own pictures, drawn into the PNG
                  <img key={i} src={url} alt="" className="no-dark mt-2 max-w-full rounded-md" />
                ) : null,
              )}
            </div>
          </div>
        ))}
      </div>
    </div>
  );
});
