import { AGENT_CATEGORIES } from "@/lib/agent-categories";
import { AgentCatalogFrame } from "../agent-catalog-frame";

export const dynamicParams = false;

export function generateStaticParams() {
  return AGENT_CATEGORIES.map(({ value }) => ({ category: value }));
}

export default async function AgentCategoryPage({ params }: { params: Promise<{ category: string }> }) {
  const { category } = await params;
  return <AgentCatalogFrame category={category} />;
}
