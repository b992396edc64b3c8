"use client";

import { useEffect, useMemo, useState } from "react";
import { BitapSearch, type SearchField } from "@/lib/search/bitap";
import { messageText, type Agent } from "@/lib/records";

/** The query takes effect this long after the last keystroke. */
export const AGENT_SEARCH_DEBOUNCE_MS = 300;

/** An agent is found by its name and by the text of each of its preset prompts. */
export const AGENT_SEARCH_FIELDS: readonly SearchField<Agent>[] = [
  { name: "name", get: (agent) => agent.name },
  { name: "context", get: (agent) => (Array.isArray(agent.context) ? agent.context.map((prompt) => messageText(prompt)) : []) },
];

export function makeAgentSearch(agents: readonly Agent[]): BitapSearch<Agent> {
  return new BitapSearch(agents, AGENT_SEARCH_FIELDS);
}

/**
 * The search box of an agent list: the query as typed, and the agents it finds over the
 * whole list, best first. An empty query, or one that finds nothing, gives no results.
 */
export function useAgentSearch(agents: readonly Agent[]) {
  const [query, setQuery] = useState("");
  const [settled, setSettled] = useState("");
  // The index is built when a search is first made, not when the list is shown.
  const searching = settled.trim() !== "";
  const search = useMemo(() => (searching ? makeAgentSearch(agents) : undefined), [agents, searching]);

  useEffect(() => {
    const timer = setTimeout(() => setSettled(query), AGENT_SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [query]);

  const results = useMemo(() => search?.search(settled).map((hit) => hit.item) ?? [], [search, settled]);
  return { query, setQuery, results };
}
