// The published agents as they were when the front end was built. The catalog pages show
// this snapshot and never fetch the list again; it is generated into their files.
import snapshot from "@/data/agents.json";
import type { Agent } from "@/lib/records";

export const CATALOG_AGENTS: readonly Agent[] = snapshot as unknown as Agent[];

export function catalogAgent(id: string): Agent | undefined {
  return CATALOG_AGENTS.find((agent) => agent.id === id);
}
