// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { AppRouterContext, type AppRouterInstance } from "next/dist/shared/lib/app-router-context.shared-runtime";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Agent } from "@/lib/records";
import { AGENT_SEARCH_DEBOUNCE_MS } from "./agent-search";
import { AgentListView, type AgentListViewProps } from "./agent-list-view";

const agent = (id: string, name: string, category: string, prompt = "你是一位助手"): Agent => ({
  id,
  avatar: `avatars/${id}.png`,
  name,
  context: [{ role: "system", content: prompt }],
  lang: "cn",
  builtin: true,
  createdAt: "2024-06-24T16:00:00.000+00:00",
  category,
});

const AGENTS = [
  agent("chosen01", "心理医生", "chosen"),
  agent("chosen02", "简历写手", "chosen"),
  agent("work0001", "充当 Linux 终端", "work", "你现在充当一个 Linux 终端"),
  agent("fun00001", "充当诗人", "fun"),
];

// The pages run inside Next's router; here a router that only records where it was sent.
const pushed: string[] = [];
const router = { push: (href: string) => pushed.push(href) } as unknown as AppRouterInstance;

function show(props: Partial<AgentListViewProps> = {}) {
  return render(
    <AppRouterContext.Provider value={router}>
      <AgentListView agents={AGENTS} {...props} />
    </AppRouterContext.Provider>,
  );
}

const cardNames = () => screen.queryAllByTestId("agent-name").map((element) => element.textContent);
const tabs = () => screen.queryByRole("tablist", { name: "assitant tabs" });
const type = (text: string) => fireEvent.change(screen.getByRole("searchbox"), { target: { value: text } });

beforeEach(() => {
  vi.useFakeTimers();
  pushed.length = 0;
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the agent list view", () => {
  it("shows the selected category under the tab bar, the summary on each card", () => {
    show({ category: "chosen" });
    expect(cardNames()).toEqual(["心理医生", "简历写手"]);
    expect(within(tabs()!).getByRole("tab", { selected: true }).textContent).toBe("精选");
    expect(screen.getAllByTestId("agent-summary")[0].textContent).toBe("你是一位助手");
    expect(screen.getAllByRole("link", { name: "心理医生" })[0].getAttribute("href")).toBe("/agent/detail/chosen01");
  });

  it("shows the results of a query 300 ms after the last keystroke, from every category, without tabs", () => {
    show({ category: "chosen" });
    type("lin");
    act(() => vi.advanceTimersByTime(AGENT_SEARCH_DEBOUNCE_MS - 1));
    type("linux");
    act(() => vi.advanceTimersByTime(AGENT_SEARCH_DEBOUNCE_MS - 1));
    expect(cardNames()).toEqual(["心理医生", "简历写手"]);
    act(() => vi.advanceTimersByTime(1));
    expect(cardNames()).toEqual(["充当 Linux 终端"]);
    expect(tabs()).toBeNull();

    type("");
    act(() => vi.advanceTimersByTime(AGENT_SEARCH_DEBOUNCE_MS));
    expect(cardNames()).toEqual(["心理医生", "简历写手"]);
    expect(tabs()).not.toBeNull();
  });

  it("keeps the category and its tabs for a query that finds nothing", () => {
    show({ category: "fun" });
    type("zzqqxx");
    act(() => vi.advanceTimersByTime(AGENT_SEARCH_DEBOUNCE_MS));
    expect(cardNames()).toEqual(["充当诗人"]);
    expect(tabs()).not.toBeNull();
  });

  it("selects a chosen tab and opens its page", () => {
    show({ category: "chosen" });
    fireEvent.click(screen.getByRole("tab", { name: "技术" }));
    expect(pushed).toEqual(["/agent/tech"]);
    expect(screen.getByRole("tab", { selected: true }).textContent).toBe("技术");
    fireEvent.keyDown(screen.getByRole("tab", { name: "技术" }), { key: "ArrowRight" });
    expect(pushed).toEqual(["/agent/tech", "/agent/chosen"]);
  });

  it("lists every agent with no category selected, and no tab bar", () => {
    show();
    expect(cardNames()).toEqual(["心理医生", "简历写手", "充当 Linux 终端", "充当诗人"]);
    expect(tabs()).toBeNull();
  });

  it("draws the caller's cards and actions in custom mode", () => {
    show({
      custom: true,
      searchActions: <button type="button">新建</button>,
      renderCard: (a) => <p data-testid="own-card">{a.name}</p>,
    });
    expect(screen.getAllByTestId("own-card").map((element) => element.textContent)).toHaveLength(4);
    expect(screen.queryAllByTestId("agent-card")).toEqual([]);
    expect(screen.getByRole("button", { name: "新建" })).toBeTruthy();
    expect(tabs()).toBeNull();
  });
});
