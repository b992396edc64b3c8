"use client";

import { AppLink as Link } from "@/components/ui/app-link";
import { ChevronRight } from "lucide-react";
import type { ReactNode } from "react";
import Locale from "@/locales";
import { categoryDisplayName } from "@/lib/agent-categories";
import { messageText, type Agent, type MessageRole } from "@/lib/records";
import { AgentAvatar } from "./avatar";
import { useKnowledgeBaseName } from "@/stores/knowledge";
import { StartChatButton } from "./start-chat-button";
import { CatalogText } from "./texts";

const ROLE_LABELS: Record<MessageRole, string> = {
  system: Locale.Mask.Role.System,
  user: Locale.Mask.Role.User,
  assistant: Locale.Mask.Role.Assistant,
};

function Section({ title, note, children, testId }: { title: string; note: string; children: ReactNode; testId: string }) {
  return (
    <section className="flex flex-col gap-2" data-testid={testId}>
      <h2 className="font-semibold">
        {title}
        {note && <span className="ml-1 text-sm font-normal opacity-70">({note})</span>}
      </h2>
      {children}
    </section>
  );
}

const None = () => <p className="text-sm opacity-70">{CatalogText.None}</p>;

function Breadcrumb({ agent }: { agent: Agent }) {
  const category = agent.category ?? "";
  return (
    <nav aria-label={Locale.A11y.Breadcrumb} className="flex flex-wrap items-center gap-1 text-sm">
      <Link href="/agent" className="opacity-70 hover:text-primary hover:opacity-100">
        {CatalogText.Home}
      </Link>
      <ChevronRight size={14} className="opacity-40" aria-hidden />
      <Link href={`/agent/${category}`} className="opacity-70 hover:text-primary hover:opacity-100">
        {categoryDisplayName(category) ?? Locale.Mask.Name}
      </Link>
      <ChevronRight size={14} className="opacity-40" aria-hidden />
      <span aria-current="page">{agent.name}</span>
    </nav>
  );
}

function Prompts({ agent }: { agent: Agent }) {
  const context = Array.isArray(agent.context) ? agent.context : [];
  if (context.length === 0) return <None />;
  return (
    <ol className="flex flex-col gap-3">
      {context.map((prompt, index) => (
        <li key={prompt.id ?? index} className="flex flex-col gap-1">
          <span className="text-xs font-semibold opacity-70">{ROLE_LABELS[prompt.role] ?? prompt.role}</span>
          <textarea
            readOnly
            value={messageText(prompt)}
            rows={Math.min(12, Math.max(2, messageText(prompt).split("\n").length))}
            className="w-full resize-y rounded-[10px] border border-black/10 bg-app-white p-3 text-sm dark:border-white/15"
            aria-label={ROLE_LABELS[prompt.role] ?? prompt.role}
          />
        </li>
      ))}
    </ol>
  );
}

function Examples({ examples }: { examples: Agent["examples"] }) {
  if (!Array.isArray(examples)) return <None />;
  return (
    <ul className="flex flex-col gap-1 text-sm">
      {examples.map((example, index) => (
        <li key={index}>{example}</li>
      ))}
    </ul>
  );
}

function Knowledge({ knowledgeId }: { knowledgeId: Agent["knowledgeId"] }) {
  const name = useKnowledgeBaseName(knowledgeId);
  return name === undefined ? <None /> : <p className="text-sm">{name}</p>;
}

/** One published agent: its picture, its prompts, examples and knowledge, and the start-chat button. */
export function AgentDetail({ agent }: { agent: Agent }) {
  return (
    <article className="mx-auto flex w-full max-w-4xl flex-col gap-6 p-5" data-testid="agent-detail">
      <Breadcrumb agent={agent} />
      <AgentAvatar avatar={agent.avatar} name={agent.name} className="max-h-[300px] w-auto self-start" />
      <header className="flex flex-wrap items-center gap-3">
        <h1 className="text-2xl font-semibold">{agent.name}</h1>
        <StartChatButton agent={agent} />
      </header>
      <Section title={Locale.Mask.Config.Context} note={Locale.Mask.Config.ContextTip} testId="agent-prompts">
        <Prompts agent={agent} />
      </Section>
      <Section title={Locale.Mask.Config.Examples} note={Locale.Mask.Config.ExamplesTip} testId="agent-examples">
        <Examples examples={agent.examples} />
      </Section>
      <Section title={Locale.Mask.Config.Knowledge} note={Locale.Mask.Config.KnowledgeTip} testId="agent-knowledge">
        <Knowledge knowledgeId={agent.knowledgeId} />
      </Section>
    </article>
  );
}
