"use client";

import { CirclePlus, Plus, Trash2 } from "lucide-react";
import { AppLink as Link } from "@/components/ui/app-link";
import { useState } from "react";
import { useKnowledgeBaseName } from "@/stores/knowledge";
import { AgentAvatar } from "@/components/agent/avatar";
import { IconButton } from "@/components/ui/button";
import { AvatarPicker } from "@/components/ui/avatar-picker";
import { Modal } from "@/components/ui/modal";
import { Popover } from "@/components/ui/popover";
import { Select } from "@/components/ui/select";
import { Route } from "@/lib/navigation";
import type { Agent, KnowBase } from "@/lib/records";
import Locale from "@/locales";
import { KnowledgeText } from "@/locales/knowledge";
import { addExample, knowledgeValue, NO_KNOWLEDGE, removeExample, setExample } from "./editor-model";
import { PromptList } from "./prompt-list";

export interface AgentEditorProps {
  /** The dialog's working copy. */
  agent: Agent;
  readOnly: boolean;
  /** The user's knowledge bases for the selector (empty without a token). */
  bases: readonly KnowBase[];
  onChange: (agent: Agent) => void;
  onDone: () => void;
  onClose: () => void;
}

/** The agent editor; read-only, the same dialog as a viewer without controls or footer. */
export function AgentEditor({ agent, readOnly, bases, onChange, onDone, onClose }: AgentEditorProps) {
  const title = (
    <span className="flex items-center gap-2">
      <AgentAvatar avatar={agent.avatar} name={agent.name} className="size-6" />
      <span>{agent.name}</span>
    </span>
  );
  return (
    <Modal
      title={title}
      onClose={onClose}
      actions={readOnly ? [] : [<IconButton key="done" variant="primary" text={Locale.Mask.EditModal.Confirm} onClick={onDone} data-testid="agent-editor-done" />]}
    >
      <div className="flex flex-col gap-5" data-testid="agent-editor">
        {!readOnly && <AvatarAndName agent={agent} onChange={onChange} />}
        <Section title={Locale.Mask.Config.Context} tip={Locale.Mask.Config.ContextTip}>
          <PromptList agent={agent} readOnly={readOnly} onChange={onChange} />
        </Section>
        <Section
          title={Locale.Mask.Config.Examples}
          tip={Locale.Mask.Config.ExamplesTip}
          action={
            !readOnly && (
              <IconButton
                aria-label={KnowledgeText.Agent.AddExample}
                icon={<CirclePlus size={16} />}
                onClick={() => onChange(addExample(agent))}
              />
            )
          }
        >
          <Examples agent={agent} readOnly={readOnly} onChange={onChange} />
        </Section>
        <Section title={Locale.Mask.Config.Knowledge} tip={Locale.Mask.Config.KnowledgeTip}>
          {readOnly ? <KnowledgeName knowledgeId={agent.knowledgeId} /> : <KnowledgeSelector agent={agent} bases={bases} onChange={onChange} />}
        </Section>
      </div>
    </Modal>
  );
}

function Section({ title, tip, action, children }: { title: string; tip: string; action?: React.ReactNode; children: React.ReactNode }) {
  return (
    <section className="flex flex-col gap-2">
      <div className="flex items-center justify-between">
        <h3 className="text-sm font-semibold">
          {title} <span className="font-normal opacity-70">（{tip}）</span>
        </h3>
        {action}
      </div>
      {children}
    </section>
  );
}

function AvatarAndName({ agent, onChange }: { agent: Agent; onChange: (agent: Agent) => void }) {
  const [picking, setPicking] = useState(false);
  return (
    <div className="flex flex-col gap-3">
      <label className="flex items-center justify-between gap-2 text-sm font-semibold">
        {Locale.Mask.Config.Avatar}
        <Popover
          open={picking}
          onClose={() => setPicking(false)}
          className="w-[min(360px,80vw)]"
          content={
            <AvatarPicker
              onEmojiClick={(unified) => {
                onChange({ ...agent, avatar: unified });
                setPicking(false);
              }}
            />
          }
        >
          <button
            type="button"
            aria-label={Locale.Mask.Config.Avatar}
            className="cursor-pointer rounded-[10px] p-1 hover:bg-hover"
            onClick={() => setPicking(true)}
            data-testid="agent-editor-avatar"
          >
            <AgentAvatar avatar={agent.avatar} name={agent.name} className="size-8" />
          </button>
        </Popover>
      </label>
      <label className="flex items-center justify-between gap-4 text-sm font-semibold">
        {Locale.Mask.Config.Name}
        <input
          id="name"
          type="text"
          value={agent.name}
          onChange={(event) => onChange({ ...agent, name: event.target.value })}
          className="w-64 max-w-[60%] rounded-[10px] border border-black/10 bg-transparent px-2.5 py-1.5 font-normal outline-none focus:border-primary dark:border-white/20"
        />
      </label>
    </div>
  );
}

function Examples({ agent, readOnly, onChange }: { agent: Agent; readOnly: boolean; onChange: (agent: Agent) => void }) {
  const examples = agent.examples ?? [];
  if (readOnly && examples.length === 0) return <p className="text-sm opacity-70">{KnowledgeText.Agent.None}</p>;
  return (
    <ul className="flex flex-col gap-2" data-testid="agent-examples">
      {examples.map((example, index) => (
        <li key={`${index}-${examples.length}`} className="flex items-center gap-2">
          {readOnly ? (
            <span className="text-sm">{example}</span>
          ) : (
            <>
              <input
                type="text"
                defaultValue={example}
                aria-label={Locale.Mask.Config.Examples}
                onBlur={(event) => onChange(setExample(agent, index, event.target.value))}
                className="min-w-0 flex-1 rounded-[10px] border border-black/10 bg-transparent px-2.5 py-1.5 text-sm outline-none focus:border-primary dark:border-white/20"
              />
              <IconButton
                aria-label={KnowledgeText.Agent.RemoveExample}
                variant="danger"
                icon={<Trash2 size={16} />}
                onClick={() => onChange(removeExample(agent, index))}
              />
            </>
          )}
        </li>
      ))}
    </ul>
  );
}

function KnowledgeSelector({ agent, bases, onChange }: { agent: Agent; bases: readonly KnowBase[]; onChange: (agent: Agent) => void }) {
  return (
    <div className="flex items-center gap-2">
      <Select
        className="min-w-40"
        aria-label={Locale.Mask.Config.Knowledge}
        value={knowledgeValue(agent)}
        onChange={(event) => onChange({ ...agent, knowledgeId: event.target.value })}
        data-testid="agent-editor-knowledge"
      >
        <option value={NO_KNOWLEDGE}>{KnowledgeText.Agent.None}</option>
        {bases.map((base) => (
          <option key={base.id} value={base.id}>
            {base.name}
          </option>
        ))}
      </Select>
      <Link href={Route.KnowBase} aria-label={KnowledgeText.Agent.ManageKnowledge} className="rounded-[10px] p-1.5 hover:bg-hover">
        <Plus size={16} />
      </Link>
    </div>
  );
}

function KnowledgeName({ knowledgeId }: { knowledgeId: string | null | undefined }) {
  const name = useKnowledgeBaseName(knowledgeId);
  return <p className="text-sm">{name ?? KnowledgeText.Agent.None}</p>;
}
