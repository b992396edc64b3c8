"use client";

// What the quick search palette shows about agents: the live published agents (a chat
// starts when one is chosen) and the "助理类" group of categories. The palette owns the
// list and the matching; it renders these entries and calls `perform` on a choice.
import type { ReactNode } from "react";
import { useAgentsQuery } from "@/stores/data";
import { CategoryIcon } from "@/components/agent/category-icons";
import { startChatWithAgent } from "@/components/agent/start-chat";
import { AGENT_CATEGORIES, categoryDisplayName } from "@/lib/agent-categories";
import type { Agent } from "@/lib/records";

/** The heading and label of the category group. */
export const AGENT_KINDS_GROUP = "助理类";

/** What choosing an entry may do besides its own work. */
export interface PaletteActions {
  navigate: (path: string) => void;
  close: () => void;
}

export interface PaletteEntry {
  /** Unique within its group; a key for the list. */
  id: string;
  /** What the search text is matched against. */
  value: string;
  keywords?: string[];
  icon?: ReactNode;
  /** The entry's text. */
  title: string;
  /** The small text beside it. */
  label: string;
  perform: (actions: PaletteActions) => void;
}

/** One entry per published agent: choosing it starts a chat with the agent and opens it. */
export function publicAgentEntries(agents: readonly Agent[]): PaletteEntry[] {
  return agents.map((agent) => ({
    id: agent.id,
    value: agent.name,
    icon: <CategoryIcon category={agent.category} />,
    title: agent.name,
    label: categoryDisplayName(agent.category ?? "") ?? "助理",
    perform: ({ navigate, close }) => {
      startChatWithAgent(agent);
      navigate("/chat");
      close();
    },
  }));
}

/** The eight categories in tab order, each leading to its page. */
export function agentKindEntries(): PaletteEntry[] {
  return AGENT_CATEGORIES.map(({ value }) => ({
    id: value,
    value,
    icon: <CategoryIcon category={value} />,
    title: `${categoryDisplayName(value)} (${value})`,
    label: AGENT_KINDS_GROUP,
    perform: ({ navigate, close }) => {
      navigate(`/agent/${value}`);
      close();
    },
  }));
}

/** The published agents as the service lists them now (not the build's snapshot). */
export function usePublicAgentEntries(): PaletteEntry[] {
  const { data } = useAgentsQuery(false);
  return publicAgentEntries(Array.isArray(data) ? data : []);
}
