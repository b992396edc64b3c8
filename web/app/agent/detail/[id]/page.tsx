import type { Metadata } from "next";
import { notFound } from "next/navigation";
import { AgentDetail } from "@/components/agent/agent-detail";
import { catalogAgent, CATALOG_AGENTS } from "@/components/agent/catalog";
import { detailPageText } from "@/components/agent/catalog-text";

export const dynamicParams = false;

type Props = { params: Promise<{ id: string }> };

/** One page per agent of the committed catalog snapshot. */
export function generateStaticParams() {
  return CATALOG_AGENTS.map((agent) => ({ id: agent.id }));
}

export async function generateMetadata({ params }: Props): Promise<Metadata> {
  const agent = catalogAgent((await params).id);
  return agent ? detailPageText(agent) : {};
}

export default async function AgentDetailPage({ params }: Props) {
  const agent = catalogAgent((await params).id);
  if (!agent) notFound();
  return <AgentDetail agent={agent} />;
}
