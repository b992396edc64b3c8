import type { Metadata } from "next";
import { catalogPageText } from "@/components/agent/catalog-text";
import { AgentCatalogFrame } from "./agent-catalog-frame";

export const metadata: Metadata = catalogPageText();

export default function AgentPage() {
  return <AgentCatalogFrame />;
}
