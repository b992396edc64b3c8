/** The categories of the agent catalog, in tab order; each has a page "/agent/" + value. */
export const AGENT_CATEGORIES = [
  { value: "chosen", label: "精选" },
  { value: "fun", label: "趣味" },
  { value: "work", label: "角色" },
  { value: "draft", label: "创作" },
  { value: "life", label: "生活" },
  { value: "emotion", label: "情感" },
  { value: "study", label: "学习" },
  { value: "tech", label: "技术" },
] as const;

export type AgentCategory = (typeof AGENT_CATEGORIES)[number]["value"];

/** A category's name as shown in titles and breadcrumbs, such as "角色助理". */
export function categoryDisplayName(value: string): string | undefined {
  const category = AGENT_CATEGORIES.find((c) => c.value === value);
  return category ? `${category.label}助理` : undefined;
}
