import { PageFrame } from "@/components/shell/page-frame";
import agents from "@/data/agents.json";

export const dynamicParams = false;

/** One page per agent of the committed catalog snapshot. */
export function generateStaticParams() {
  return agents.map((agent) => ({ id: agent.id }));
}

export default async function AgentDetailPage({ params }: { params: Promise<{ id: string }> }) {
  const { id } = await params;
  const agent = agents.find((a) => a.id === id);
  return <PageFrame title={agent?.name ?? id} data-testid="agent-detail" />;
}
