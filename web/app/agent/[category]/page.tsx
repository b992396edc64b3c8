import type { Metadata } from "next";
import { CATALOG_AGENTS } from "@/components/agent/catalog";
import { categoryPageText } from "@/components/agent/catalog-text";
import { AGENT_CATEGORIES } from "@/lib/agent-categories";
import { AgentCatalogFrame } from "../agent-catalog-frame";

export const dynamicParams = false;

type Props = { params: Promise<{ category: string }> };

export function generateStaticParams() {
  return AGENT_CATEGORIES.map(({ value }) => ({ category: value }));
}

export async function generateMetadata({ params }: Props): Promise<Metadata> {
  const { category } = await params;
  return categoryPageText(category, CATALOG_AGENTS);
}

export default async function AgentCategoryPage({ params }: Props) {
  const { category } = await params;
  return <AgentCatalogFrame category={category} />;
}
