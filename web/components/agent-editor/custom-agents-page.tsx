"use client";

import { useQuery } from "@tanstack/react-query";
import { CirclePlus, Pencil } from "lucide-react";
import { useState } from "react";
import { useAgentsQuery, useSaveAgentMutation } from "@/stores/data";
import { AgentAvatar } from "@/components/agent/avatar";
import { AgentListView } from "@/components/agent/agent-list-view";
import { agentSummary } from "@/components/agent/catalog-text";
import { BASES_FRESH_MS, BASES_QUERY_KEY, readKnowledgeBases } from "@/stores/knowledge";
import { StartChatButton } from "@/components/agent/start-chat-button";
import type { Agent } from "@/lib/records";
import { KnowledgeText } from "@/locales/knowledge";
import { useAccessStore } from "@/stores/access";
import { AgentEditor } from "./agent-editor";
import { NEW_AGENT, useWorkingCopies } from "./working-copies";

interface OpenEditor {
  key: string;
  readOnly: boolean;
}

/**
 * "/agent/custom": the user's own agents. Each editor dialog keeps its working copy while the
 * page is open, so closing without "完成" loses nothing.
 */
export function CustomAgentsPage() {
  const { data: agents = [] } = useAgentsQuery(true);
  const save = useSaveAgentMutation();
  const token = useAccessStore((state) => state.token);
  const signedIn = typeof token === "string" && token !== "";
  const { data: bases = [] } = useQuery({
    queryKey: BASES_QUERY_KEY,
    queryFn: ({ signal }) => readKnowledgeBases(token, signal),
    enabled: signedIn,
    staleTime: BASES_FRESH_MS,
  });
  const copies = useWorkingCopies();
  const [open, setOpen] = useState<OpenEditor | undefined>();
  const listed = (key: string): Agent | undefined => agents.find((agent) => agent.id === key);
  // The viewer shows the agent as saved; the editor its working copy.
  const editing = open && (open.readOnly ? listed(open.key) : copies.copyOf(open.key, listed(open.key)));

  const done = () => {
    if (!open || !editing) return;
    save.mutate(editing);
    copies.saved(open.key);
    setOpen(undefined);
  };

  return (
    <div className="flex flex-col gap-4 p-5" data-testid="custom-agents">
      <h1 className="text-xl font-semibold">{KnowledgeText.Agent.Title}</h1>
      <AgentListView
        agents={agents}
        custom
        searchActions={
          <button
            type="button"
            aria-label={KnowledgeText.Agent.Create}
            title={KnowledgeText.Agent.Create}
            className="flex size-9 shrink-0 cursor-pointer items-center justify-center rounded-[10px] hover:bg-hover"
            onClick={() => setOpen({ key: NEW_AGENT, readOnly: false })}
            data-testid="new-agent"
          >
            <CirclePlus size={16} />
          </button>
        }
        renderCard={(agent) => (
          <CustomCard
            agent={agent}
            onView={() => setOpen({ key: agent.id, readOnly: true })}
            onEdit={() => setOpen({ key: agent.id, readOnly: false })}
          />
        )}
      />
      {open && editing && (
        <AgentEditor
          agent={editing}
          readOnly={open.readOnly}
          bases={bases}
          onChange={(agent) => copies.change(open.key, agent)}
          onDone={done}
          onClose={() => setOpen(undefined)}
        />
      )}
    </div>
  );
}

function CustomCard({ agent, onView, onEdit }: { agent: Agent; onView: () => void; onEdit: () => void }) {
  return (
    <article
      className="flex h-full flex-col gap-3 rounded-2xl border border-black/10 bg-app-white p-4 shadow-[var(--card-shadow)] dark:border-white/15"
      data-testid="custom-agent-card"
    >
      <header className="flex items-center justify-between gap-2">
        <button
          type="button"
          className="flex min-w-0 cursor-pointer items-center gap-2 text-left"
          onClick={onView}
          aria-label={`${KnowledgeText.Agent.View} ${agent.name}`}
        >
          <AgentAvatar avatar={agent.avatar} name={agent.name} className="size-10 shrink-0" />
          <span className="truncate font-semibold">{agent.name}</span>
        </button>
        <button
          type="button"
          aria-label={`${KnowledgeText.Agent.Edit} ${agent.name}`}
          className="flex size-8 shrink-0 cursor-pointer items-center justify-center rounded-[10px] hover:bg-hover"
          onClick={onEdit}
          data-testid="edit-agent"
        >
          <Pencil size={16} />
        </button>
      </header>
      <p className="line-clamp-3 flex-1 text-sm break-all opacity-70">{agentSummary(agent)}</p>
      <footer>
        <StartChatButton agent={agent} />
      </footer>
    </article>
  );
}
