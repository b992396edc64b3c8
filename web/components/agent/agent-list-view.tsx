"use client";

import { Search } from "lucide-react";
import type { ReactNode } from "react";
import type { Agent } from "@/lib/records";
import { AgentCard } from "./agent-card";
import { useAgentSearch } from "./agent-search";
import { CategoryTabs } from "./category-tabs";
import { CatalogText } from "./texts";

export interface AgentListViewProps {
  agents: readonly Agent[];
  /** The selected category; none on the custom agents and administration pages. */
  category?: string;
  /** The user's own agents: no tab bar, and the cards come from `renderCard`. */
  custom?: boolean;
  /** Draws a card in custom mode. */
  renderCard?: (agent: Agent) => ReactNode;
  /** Stands beside the search box in custom mode (the new-agent button). */
  searchActions?: ReactNode;
}

/** Which agents the grid shows: the search results when there are any, else the category's (or all). */
export function shownAgents(agents: readonly Agent[], results: readonly Agent[], category: string | undefined): readonly Agent[] {
  if (results.length > 0) return results;
  if (category === undefined) return agents;
  return agents.filter((agent) => agent.category === category);
}

/** The search box, the category tabs and the grid of cards, over the given agents. */
export function AgentListView({ agents, category, custom = false, renderCard, searchActions }: AgentListViewProps) {
  const { query, setQuery, results } = useAgentSearch(agents);
  const shown = shownAgents(agents, results, category);
  const showTabs = !custom && category !== undefined && results.length === 0;

  return (
    <div className="flex w-full flex-col gap-4" data-testid="agent-list">
      <div className="flex items-center gap-2">
        <label className="flex flex-1 items-center gap-2 rounded-[10px] border border-black/10 bg-app-white px-3 py-2 focus-within:ring-2 focus-within:ring-primary dark:border-white/15">
          <Search size={16} className="shrink-0 opacity-50" aria-hidden />
          <input
            type="search"
            value={query}
            onChange={(event) => setQuery(event.target.value)}
            placeholder={CatalogText.Search}
            aria-label={CatalogText.Search}
            className="w-full bg-transparent text-sm outline-none"
          />
        </label>
        {custom && searchActions}
      </div>
      {showTabs && <CategoryTabs selected={category} />}
      <div className="grid grid-cols-1 gap-4 md:grid-cols-2 lg:grid-cols-3">
        {shown.map((agent) =>
          custom && renderCard ? (
            <div key={agent.id}>{renderCard(agent)}</div>
          ) : (
            <AgentCard key={agent.id} agent={agent} />
          ),
        )}
      </div>
    </div>
  );
}
