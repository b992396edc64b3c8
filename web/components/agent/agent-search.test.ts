import { describe, expect, it } from "vitest";
import type { Agent } from "@/lib/records";
import { makeAgentSearch } from "./agent-search";
import { shownAgents } from "./agent-list-view";
import { CATALOG_AGENTS } from "./catalog";

const catalog = makeAgentSearch(CATALOG_AGENTS);
const found = (query: string) => catalog.search(query).map((hit) => hit.item);
const names = (agents: readonly Agent[]) => agents.map((agent) => agent.name);

describe("searching the catalog", () => {
  it("finds an agent by its name, whatever the case, outside the featured category", () => {
    const [first] = found("LINUX");
    expect(first).toMatchObject({ name: "充当 Linux 终端", category: "work" });
  });

  it("finds an agent by the text of its prompt when no name holds the query", () => {
    // "心理医生" begins: 你是一位温和、专业的心理咨询师…
    expect(names(found("心理咨询师"))[0]).toBe("心理医生");
    expect(CATALOG_AGENTS.some((agent) => agent.name.includes("心理咨询师"))).toBe(false);
  });

  it("searches every prompt of an agent, not only the first", () => {
    // Only the dictionary agent's later prompts (an example exchange) hold this word.
    const dictionary = CATALOG_AGENTS.find((agent) => agent.name === "充当英英词典(附中文解释)")!;
    expect(dictionary.context[0].content).not.toContain("serendipity");
    expect(dictionary.context[2].content).toBe("serendipity");
    expect(names(found("serendipity"))).toEqual(["充当英英词典(附中文解释)"]);
  });

  it("ranks a name that starts with the query with every other such name, in catalog order", () => {
    const acting = names(found("充当"));
    const startsWith = names(CATALOG_AGENTS.filter((agent) => agent.name.startsWith("充当")));
    expect(acting.slice(0, startsWith.length)).toEqual(startsWith);
  });

  it("matches a multi-word name on the word asked for", () => {
    expect(names(found("Linux 终端"))[0]).toBe("充当 Linux 终端");
    expect(names(found("sql"))[0]).toBe("充当 SQL 终端");
  });

  it("finds nothing for a query that matches no agent", () => {
    expect(found("zzqqxx")).toEqual([]);
  });
});

describe("what the grid shows", () => {
  const agents = [
    { id: "a", category: "fun" },
    { id: "b", category: "work" },
    { id: "c", category: "fun" },
  ] as Agent[];
  const ids = (list: readonly Agent[]) => list.map((agent) => agent.id);

  it.each([
    ["the category's agents without results", [], "fun", ["a", "c"]],
    ["every agent without results or category", [], undefined, ["a", "b", "c"]],
    ["the results, of any category, when there are some", [agents[1]], "fun", ["b"]],
    ["nothing for a category without agents", [], "tech", []],
  ])("is %s", (_case, results, category, expected) => {
    expect(ids(shownAgents(agents, results as Agent[], category))).toEqual(expected);
  });
});
