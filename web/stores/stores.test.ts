// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createPersistStore } from "./persist";
import { migratePromptStore, StoreKey, StoreVersion } from "./keys";

// Every case loads the stores afresh, as a page load does, over what the test stored.
async function startWith(stored: Record<string, unknown> = {}) {
  localStorage.clear();
  for (const [key, value] of Object.entries(stored)) {
    localStorage.setItem(key, typeof value === "string" ? value : JSON.stringify(value));
  }
  vi.resetModules();
  await import("./start");
  const [config, access] = await Promise.all([import("./config"), import("./access")]);
  return { useAppConfig: config.useAppConfig, useAccessStore: access.useAccessStore };
}

const read = (key: string) => JSON.parse(localStorage.getItem(key) ?? "null");

beforeEach(() => {
  document.head.innerHTML = "";
});
afterEach(() => vi.restoreAllMocks());

describe("first start", () => {
  it("writes the five store keys with their defaults and versions, and not the prompt library", async () => {
    await startWith();
    expect(Object.keys(localStorage).sort()).toEqual(
      ["access-control", "app-config", "assistant-store", "chat-store", "chat-update"].sort(),
    );
    expect(read("app-config")).toMatchObject({
      version: 3.8,
      state: {
        submitKey: "Enter",
        avatar: "1f603",
        fontSize: 14,
        theme: "auto",
        tightBorder: false,
        defaultLayout: [15, 85],
        sendPreviewBubble: true,
        enableAutoGenerateTitle: true,
        sidebarWidth: 300,
        customModels: "",
        lastUpdateTime: 0,
        models: ["qwen-turbo", "qwen-plus", "qwen-max"].map((name) => ({
          name,
          available: true,
          provider: { id: "LangChain", providerName: "阿里云", providerType: "LangChain" },
        })),
        modelConfig: {
          model: "qwen-turbo",
          temperature: 1,
          top_p: 1,
          max_tokens: 2000,
          presence_penalty: 0,
          frequency_penalty: 0,
          sendMemory: true,
          stream: true,
          historyMessageCount: 4,
          compressMessageLengthThreshold: 1000,
          enableInjectSystemPrompts: true,
          template: "{{input}}",
          provider: { id: "LangChain", providerName: "阿里云", providerType: "LangChain" },
        },
      },
    });
    expect(read("access-control")).toEqual({
      version: 2,
      state: {
        accessCode: "",
        useCustomConfig: false,
        provider: "OpenAI",
        openaiUrl: "/api/proxy/openai",
        openaiApiKey: "",
        needCode: true,
        hideUserApiKey: false,
        hideBalanceQuery: false,
        disableGPT4: false,
        disableFastLink: false,
        customModels: "",
        username: "",
        token: "",
        lastUpdateTime: 0,
      },
    });
    expect(read("assistant-store")).toEqual({ version: 3.1, state: { masks: {}, lastUpdateTime: 0 } });
    expect(read("chat-update")).toEqual({
      version: 1,
      state: {
        versionType: "tag",
        lastUpdate: 0,
        version: "unknown",
        remoteVersion: "",
        used: 0,
        subscription: 0,
        lastUpdateUsage: 0,
        lastUpdateTime: 0,
      },
    });
    const chat = read("chat-store");
    expect(chat.version).toBe(3.1);
    expect(chat.state.currentSessionIndex).toBe(0);
    expect(chat.state.sessions).toHaveLength(1);
    const { default: Locale } = await import("@/locales"); // jsdom's browser language is English
    expect(chat.state.sessions[0]).toMatchObject({ topic: Locale.Store.DefaultTopic, messages: [] });
  });

  it.each([
    ['{"isApp":true,"buildMode":"export"}', true],
    ['{"isApp":false}', false],
    ["not json", false],
  ])("with build information %s the chat fills the window: %s", async (content, tight) => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    document.head.innerHTML = `<meta name="config" content='${content}'>`;
    const { useAppConfig } = await startWith();
    expect(useAppConfig.getState().tightBorder).toBe(tight);
  });
});

describe("restoring at start", () => {
  it("takes an app-config of version 3.7 unchanged and saves it back at once as 3.8", async () => {
    const state = { theme: "dark", fontSize: 17, customModels: "x,y", lastUpdateTime: 5 };
    const { useAppConfig } = await startWith({ "app-config": { state, version: 3.7 } });
    expect(useAppConfig.getState()).toMatchObject(state);
    expect(read("app-config")).toMatchObject({ state, version: 3.8 });
  });

  it("does not fill in a field missing from a stored modelConfig", async () => {
    const modelConfig = { model: "qwen-plus", temperature: 0.5 };
    const { useAppConfig } = await startWith({ "app-config": { state: { modelConfig }, version: 3.8 } });
    expect(useAppConfig.getState().modelConfig).toEqual(modelConfig);
    expect(read("app-config").state.modelConfig).toEqual(modelConfig);
  });

  it("keeps the signed-in user of an older access-control", async () => {
    const { useAccessStore } = await startWith({ "access-control": { state: { token: "t1", username: "ann" }, version: 1 } });
    expect(useAccessStore.getState()).toMatchObject({ token: "t1", username: "ann", needCode: true });
    expect(read("access-control").version).toBe(2);
  });

  it("copies an older chat-store and agent map as they are", async () => {
    const sessions = [{ id: "s1", topic: "kept", messages: [], mask: { name: "m", modelConfig: { model: "old" } } }];
    await startWith({
      "chat-store": { state: { sessions, currentSessionIndex: 0 }, version: 2 },
      "assistant-store": { state: { masks: { a: { id: "a" } } }, version: 3 },
    });
    expect(read("chat-store")).toEqual({ state: { sessions, currentSessionIndex: 0, lastUpdateTime: 0 }, version: 3.1 });
    expect(read("assistant-store").state.masks).toEqual({ a: { id: "a" } });
  });

  it("discards a version record of another version, with the console error", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await startWith({ "chat-update": { state: { version: "v9", used: 3 }, version: 2 } });
    expect(error).toHaveBeenCalledWith(
      "State loaded from storage couldn't be migrated since no migrate function was provided",
    );
    expect(read("chat-update")).toMatchObject({ state: { version: "unknown", used: 0 }, version: 1 });
  });

  it("starts from the defaults when every key holds corrupt JSON", async () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    const keys = ["app-config", "access-control", "chat-store", "assistant-store", "chat-update"];
    const { useAppConfig, useAccessStore } = await startWith(Object.fromEntries(keys.map((k) => [k, "{broken"])));
    expect(useAppConfig.getState().theme).toBe("auto");
    expect(useAccessStore.getState().token).toBe("");
  });
});

describe("access control", () => {
  it.each([
    ["signed out", "", ""],
    ["signed in", "t-42", "t-42"],
  ])("authHeader() %s", async (_name, token, header) => {
    const { useAccessStore } = await startWith({ "access-control": { state: { token }, version: 2 } });
    expect(useAccessStore.getState().authHeader()).toEqual({
      "Content-Type": "application/json",
      "X-Access-Token": header,
    });
  });

  it("enabledAccessControl() follows needCode", async () => {
    const { useAccessStore } = await startWith();
    expect(useAccessStore.getState().enabledAccessControl()).toBe(true);
    useAccessStore.getState().update((s) => void (s.needCode = false));
    expect(useAccessStore.getState().enabledAccessControl()).toBe(false);
  });
});

describe("prompt library ids", () => {
  const prompts = { p1: { id: "p1", title: "a", content: "x" }, p2: { id: "p1", title: "b", content: "y" } };
  const restore = (version: number) => {
    localStorage.setItem(StoreKey.Prompt, JSON.stringify({ state: { counter: 2, prompts }, version }));
    return createPersistStore({ counter: 0, prompts: {} as typeof prompts }, () => ({}), {
      name: StoreKey.Prompt,
      version: StoreVersion[StoreKey.Prompt],
      migrate: migratePromptStore,
    }).getState();
  };

  it("gives every prompt of a version-2 state a new id and keeps the map keys", () => {
    const state = restore(2);
    expect(Object.keys(state.prompts)).toEqual(["p1", "p2"]);
    const ids = Object.values(state.prompts).map((p) => p.id);
    expect(ids.every((id) => /^[A-Za-z0-9_-]{21}$/.test(id))).toBe(true);
    expect(new Set(ids).size).toBe(2);
    expect(state.prompts.p2).toMatchObject({ title: "b", content: "y" });
    expect(state.counter).toBe(2);
  });

  it("keeps the ids of a version-3 state", () => {
    expect(restore(3).prompts).toEqual(prompts);
  });
});
