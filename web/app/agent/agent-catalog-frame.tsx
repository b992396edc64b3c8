"use client";

import { AgentListView } from "@/components/agent/agent-list-view";
import { CATALOG_AGENTS } from "@/components/agent/catalog";

/** The agent catalog over the build's snapshot, with one category selected. */
export function AgentCatalogFrame({ category = "chosen" }: { category?: string }) {
  return (
    <section className="flex w-full flex-col p-5" data-testid="agent-catalog">
      <AgentListView agents={CATALOG_AGENTS} category={category} />
    </section>
  );
}
