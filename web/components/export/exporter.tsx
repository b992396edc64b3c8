"use client";

import { useMemo, useState } from "react";
import Locale from "@/locales";
import { Modal } from "@/components/ui/modal";
import { mountDetached } from "@/components/ui/mount";
import { EXPORT_FORMATS, exportedMessages, selectableMessages, type ExportFormat } from "@/lib/export";
import type { ChatMessage, ChatSession } from "@/lib/records";
import { cn } from "@/lib/utils";
import { MessageSelector } from "./message-selector";
import { JsonPreview, MarkdownPreview, PicturePreview } from "./previews";

export interface ExporterProps {
  session: ChatSession;
  /** The session's messages, oldest first. */
  messages: readonly ChatMessage[];
  /** The user's avatar (an emoji code). */
  userAvatar: string;
  /** The model the session's agent talks to. */
  model: string;
  onClose: () => void;
}

const STEPS = [Locale.Export.Steps.Select, Locale.Export.Steps.Preview];

function Steps({ step, onStep }: { step: number; onStep: (step: number) => void }) {
  return (
    <div className="mb-3">
      <div className="flex gap-4" role="tablist">
        {STEPS.map((name, index) => (
          <button
            key={name}
            type="button"
            role="tab"
            aria-selected={index === step}
            onClick={() => onStep(index)}
            className={cn("flex cursor-pointer items-center gap-2 text-sm", index === step ? "font-semibold text-primary" : "opacity-70")}
          >
            <span className={cn("flex size-6 items-center justify-center rounded-full border", index <= step ? "border-primary" : "border-current")}>{index + 1}</span>
            {name}
          </button>
        ))}
      </div>
      <div className="mt-2 h-1 overflow-hidden rounded-full bg-black/10 dark:bg-white/15">
        <div data-testid="export-progress" className="h-full bg-primary transition-[width]" style={{ width: `${((step + 1) / STEPS.length) * 100}%` }} />
      </div>
    </div>
  );
}

function Row({ title, subTitle, children }: { title: string; subTitle?: string; children: React.ReactNode }) {
  return (
    <label className="flex items-center justify-between gap-4 border-b border-black/10 py-3 dark:border-white/20">
      <div>
        <div className="text-sm">{title}</div>
        {subTitle && <div className="text-xs opacity-70">{subTitle}</div>}
      </div>
      {children}
    </label>
  );
}

/** The exporter: pick messages and a format, then preview, save, copy or publish them. */
export function Exporter({ session, messages, userAvatar, model, onClose }: ExporterProps) {
  const [step, setStep] = useState(0);
  const [format, setFormat] = useState<ExportFormat>("image");
  const [includeContext, setIncludeContext] = useState(true);
  const listed = useMemo(() => selectableMessages(messages, session.clearContextIndex), [messages, session.clearContextIndex]);
  const [selected, setSelected] = useState<Set<string>>(() => new Set(listed.map((m) => m.id)));
  const exported = useMemo(
    () => exportedMessages(session.mask?.context ?? [], messages, selected, includeContext),
    [session.mask, messages, selected, includeContext],
  );
  const topic = session.topic;

  return (
    <Modal title={Locale.Export.Title} onClose={onClose} footer={Locale.Exporter.Description.Title} className="min-h-[40vh]">
      <div data-testid="exporter">
        <Steps step={step} onStep={setStep} />
        {step === 0 ? (
          <div>
            <Row title={Locale.Export.Format.Title} subTitle={Locale.Export.Format.SubTitle}>
              <select
                value={format}
                data-testid="export-format"
                onChange={(event) => setFormat(event.target.value as ExportFormat)}
                className="rounded-[10px] border border-black/10 bg-app-white px-2 py-1 text-sm dark:border-white/20"
              >
                {EXPORT_FORMATS.map((name) => (
                  <option key={name} value={name}>
                    {name}
                  </option>
                ))}
              </select>
            </Row>
            <Row title={Locale.Export.IncludeContext.Title} subTitle={Locale.Export.IncludeContext.SubTitle}>
              <input type="checkbox" checked={includeContext} onChange={(event) => setIncludeContext(event.target.checked)} />
            </Row>
            <MessageSelector listed={listed} selected={selected} onChange={setSelected} agent={session.mask} userAvatar={userAvatar} />
          </div>
        ) : exported.length === 0 ? (
          <div className="py-8 text-center text-sm opacity-70">{Locale.Exporter.Empty}</div>
        ) : format === "text" ? (
          <MarkdownPreview topic={topic} messages={exported} />
        ) : format === "json" ? (
          <JsonPreview topic={topic} messages={exported} />
        ) : (
          <PicturePreview topic={topic} messages={exported} agent={session.mask} model={model} userAvatar={userAvatar} />
        )}
      </div>
    </Modal>
  );
}

/** Opens the exporter over the page; it removes itself when closed. */
export function openExporter(props: Omit<ExporterProps, "onClose">): void {
  const mounted = mountDetached(null);
  mounted.render(<Exporter {...props} onClose={() => mounted.unmount()} />);
}
