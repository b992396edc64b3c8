import { AgentCatalogFrame } from "./agent-catalog-frame";

export default function AgentPage() {
  return <AgentCatalogFrame />;
}
