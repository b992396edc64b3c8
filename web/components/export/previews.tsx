"use client";

import { useMemo, useRef, useState } from "react";
import { Copy, Download, Image as ImageIcon, Loader2, Share2 } from "lucide-react";
import Locale from "@/locales";
import { MarkdownView } from "@/components/markdown";
import { IconButton } from "@/components/ui/button";
import { copyToClipboard } from "@/components/ui/clipboard";
import { downloadAs } from "@/components/ui/download";
import { toJson, toMarkdown, type ExportMessage } from "@/lib/export";
import type { Agent } from "@/lib/records";
import { PictureCard } from "./picture-card";
import { copyPicture, downloadPicture } from "./picture";
import { publishMessages } from "./publish";

/** The publish action: a spinner while it runs, stopped in every case. */
function PublishButton({ messages }: { messages: readonly ExportMessage[] }) {
  const [busy, setBusy] = useState(false);
  return (
    <IconButton
      bordered
      data-testid="export-publish"
      disabled={busy || messages.length === 0}
      icon={busy ? <Loader2 size={16} className="animate-spin" /> : <Share2 size={16} />}
      text={Locale.Export.ShareGPT}
      onClick={async () => {
        setBusy(true);
        try {
          await publishMessages(messages);
        } finally {
          setBusy(false);
        }
      }}
    />
  );
}

function Actions({ children }: { children: React.ReactNode }) {
  return <div className="sticky top-0 z-10 flex flex-wrap justify-end gap-2 bg-app-white py-2">{children}</div>;
}

export function MarkdownPreview({ topic, messages }: { topic: string; messages: readonly ExportMessage[] }) {
  const text = useMemo(() => toMarkdown(topic, messages), [topic, messages]);
  return (
    <div>
      <Actions>
        <IconButton bordered icon={<Copy size={16} />} text={Locale.Export.Copy} onClick={() => void copyToClipboard(text)} />
        <IconButton bordered icon={<Download size={16} />} text={Locale.Export.Download} onClick={() => void downloadAs(text, `${topic}.md`)} />
        <PublishButton messages={messages} />
      </Actions>
      <pre data-testid="export-markdown-source" className="whitespace-pre-wrap break-words rounded-[10px] border border-black/10 p-3 text-sm dark:border-white/20">
        {text}
      </pre>
    </div>
  );
}

export function JsonPreview({ topic, messages }: { topic: string; messages: readonly ExportMessage[] }) {
  const record = useMemo(() => toJson(topic, messages), [topic, messages]);
  const compact = JSON.stringify(record);
  return (
    <div>
      <Actions>
        <IconButton bordered icon={<Download size={16} />} text={Locale.Export.Download} onClick={() => void downloadAs(compact, `${topic}.json`)} />
        <PublishButton messages={messages} />
      </Actions>
      <div data-testid="export-json" className="cursor-pointer" onClick={() => void copyToClipboard(compact)}>
        <MarkdownView content={"```json\n" + JSON.stringify(record, null, 2) + "\n```"} />
      </div>
    </div>
  );
}

export function PicturePreview(props: { topic: string; messages: readonly ExportMessage[]; agent: Agent; model: string; userAvatar: string }) {
  const card = useRef<HTMLDivElement>(null);
  return (
    <div>
      <Actions>
        <IconButton bordered icon={<Copy size={16} />} text={Locale.Chat.Actions.Copy} onClick={() => card.current && void copyPicture(card.current)} />
        <IconButton
          bordered
          data-testid="export-picture-download"
          icon={<ImageIcon size={16} />}
          text={Locale.Export.Download}
          onClick={() => card.current && void downloadPicture(card.current, props.topic)}
        />
        <PublishButton messages={props.messages} />
      </Actions>
      <div className="overflow-hidden rounded-[10px] border border-black/10 dark:border-white/20">
        <PictureCard ref={card} {...props} />
      </div>
    </div>
  );
}
