// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { setUpChatService, setToken } from "@/stores/chat-service.fixture";
import { agentKindEntries, publicAgentEntries } from "@/components/palette-agents";
import type { Agent } from "@/lib/records";
import { setChatEnvironment, useChatStore } from "@/stores/chat";
import { useAppConfig } from "@/stores/config";
import { CATALOG_AGENTS } from "./catalog";
import { startChatWithAgent } from "./start-chat";

const harness = setUpChatService();

const withService = () => setChatEnvironment({ data: harness.client });
const globalModelConfig = () => useAppConfig.getState().modelConfig;
const sessionWrites = (id: string) => harness.service.requests.filter((r) => (r.body as { id?: string } | undefined)?.id === id);
// Waits for the write of a session to reach the service, so that none is cut off when it stops.
const written = (id: string) => expect.poll(() => sessionWrites(id).length).toBe(1);
const linux = CATALOG_AGENTS.find((agent) => agent.name === "充当 Linux 终端")!;

describe("starting a chat with an agent", () => {
  it.each([
    ["its own model settings", { ...linux, modelConfig: { ...linux.modelConfig!, model: "qwen-max", temperature: 0.2 } }],
    ["no model settings", { ...linux, modelConfig: null }],
  ])("puts a session named after the agent first and selects it, with the global settings instead of %s", async (_case, agent) => {
    const restore = withService();
    useAppConfig.getState().update((config) => {
      config.modelConfig.model = "qwen-plus";
    });
    const before = useChatStore.getState().sessions.length;
    useChatStore.getState().selectSession(before - 1);

    const session = startChatWithAgent(agent as Agent);

    const { sessions, currentSessionIndex } = useChatStore.getState();
    expect(sessions).toHaveLength(before + 1);
    expect(sessions[0].id).toBe(session.id);
    expect(currentSessionIndex).toBe(0);
    expect(session.topic).toBe("充当 Linux 终端");
    expect(session.mask.modelConfig).toEqual(globalModelConfig());
    expect(session.mask.modelConfig).not.toBe(globalModelConfig());
    const { modelConfig: _ignored, ...rest } = agent;
    expect(session.mask).toMatchObject(rest);
    await written(session.id);
    restore();
  });

  it("writes the new session to the service for a signed-in user", async () => {
    const restore = withService();
    const session = startChatWithAgent(linux);
    await written(session.id);
    const [request] = sessionWrites(session.id);
    expect(request).toMatchObject({ method: "POST", path: "/api/chat/data/saveChatSession" });
    expect(request.headers["x-access-token"]).toBe("tok");
    expect(request.body).toMatchObject({ id: session.id, topic: "充当 Linux 终端", mask: { id: linux.id, name: linux.name } });
    restore();
  });

  it("sends nothing without a token, and still starts the chat", async () => {
    const restore = withService();
    setToken("");
    const session = startChatWithAgent(linux);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(sessionWrites(session.id)).toEqual([]);
    expect(useChatStore.getState().sessions[0].id).toBe(session.id);
    restore();
  });
});

describe("the palette's agent entries", () => {
  const recorder = () => {
    const done: string[] = [];
    return { done, actions: { navigate: (path: string) => done.push(`go ${path}`), close: () => done.push("close") } };
  };

  it("start a chat with the chosen agent, open it and close the palette", async () => {
    const restore = withService();
    const later = { ...linux, id: "Zz9yX8wV", name: "构建之后发布的助理", category: "tech" } as Agent;
    const entries = publicAgentEntries([linux, later]);
    expect(entries.map(({ value, title, label }) => ({ value, title, label }))).toEqual([
      { value: "充当 Linux 终端", title: "充当 Linux 终端", label: "角色助理" },
      { value: "构建之后发布的助理", title: "构建之后发布的助理", label: "技术助理" },
    ]);
    const { done, actions } = recorder();
    entries[1].perform(actions);
    expect(done).toEqual(["go /chat", "close"]);
    const session = useChatStore.getState().sessions[0];
    expect(session).toMatchObject({ topic: "构建之后发布的助理", mask: { id: "Zz9yX8wV" } });
    await written(session.id);
    restore();
  });

  it("list the eight categories in tab order, each leading to its page", () => {
    const entries = agentKindEntries();
    expect(entries.map((entry) => [entry.value, entry.title, entry.label])).toEqual([
      ["chosen", "精选助理 (chosen)", "助理类"],
      ["fun", "趣味助理 (fun)", "助理类"],
      ["work", "角色助理 (work)", "助理类"],
      ["draft", "创作助理 (draft)", "助理类"],
      ["life", "生活助理 (life)", "助理类"],
      ["emotion", "情感助理 (emotion)", "助理类"],
      ["study", "学习助理 (study)", "助理类"],
      ["tech", "技术助理 (tech)", "助理类"],
    ]);
    const { done, actions } = recorder();
    entries[6].perform(actions);
    expect(done).toEqual(["go /agent/study", "close"]);
  });
});
