// The titles, descriptions and summaries of the catalog pages. Lengths are counted in
// JavaScript string units, as everywhere in the front end.
import { AGENT_CATEGORIES } from "@/lib/agent-categories";
import { messageText, type Agent } from "@/lib/records";

export const CATALOG_PAGE_TITLE = "智能助理 - 帮你解答各类问题";
export const CATALOG_PAGE_DESCRIPTION =
  "助理包括：学习，生活，娱乐，创作，情感，技术等方面，Quorvel都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理";

/** How many names a category page's description lists. */
export const DESCRIPTION_NAME_COUNT = 10;
/** How much of the first prompt a detail page's description quotes. */
export const DESCRIPTION_PROMPT_LENGTH = 100;
/** How much of the first prompt a card shows. */
export const SUMMARY_LENGTH = 150;

export interface PageText {
  title: string;
  description: string;
}

/** A category's label, such as "角色"; empty for a value that is not a category. */
export function categoryLabel(value: string | null | undefined): string {
  return AGENT_CATEGORIES.find((category) => category.value === value)?.label ?? "";
}

/** The text of the agent's first preset prompt; empty when it has none. */
export function firstPromptText(agent: Pick<Agent, "context">): string {
  const first = Array.isArray(agent.context) ? agent.context[0] : undefined;
  return first ? messageText(first) : "";
}

/** What a card shows under the name. */
export function agentSummary(agent: Pick<Agent, "context">): string {
  return firstPromptText(agent).slice(0, SUMMARY_LENGTH);
}

export function catalogPageText(): PageText {
  return { title: CATALOG_PAGE_TITLE, description: CATALOG_PAGE_DESCRIPTION };
}

/** "/agent/" + value: its agents are taken from `agents` in their order. */
export function categoryPageText(value: string, agents: readonly Agent[]): PageText {
  const label = categoryLabel(value);
  const names = agents
    .filter((agent) => agent.category === value)
    .slice(0, DESCRIPTION_NAME_COUNT)
    .map((agent) => agent.name);
  return {
    title: `${label}助理 - 帮你解答${label}类问题`,
    description: `${label}助理有如：${names.join("，")}，${label}助理都是您最贴心的生活与工作伙伴,支持自定义智能助理，就问问你的小助理 - Quorvel`,
  };
}

/** "/agent/detail/" + id. The "..." follows the quote even when the prompt is shorter. */
export function detailPageText(agent: Agent): PageText {
  const label = categoryLabel(agent.category);
  const quote = firstPromptText(agent).slice(0, DESCRIPTION_PROMPT_LENGTH);
  return {
    title: `${agent.name} - ${label}助理`,
    description: `(${quote}...) - ${label}助理 - Quorvel`,
  };
}
