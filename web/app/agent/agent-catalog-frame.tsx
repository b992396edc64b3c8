"use client";

import { PageFrame } from "@/components/shell/page-frame";
import { categoryDisplayName } from "@/lib/agent-categories";

/** The agent catalog's page frame; the catalog fills it. */
export function AgentCatalogFrame({ category = "chosen" }: { category?: string }) {
  return <PageFrame title={categoryDisplayName(category) ?? "智能助理"} data-testid="agent-catalog" />;
}
