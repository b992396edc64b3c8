// @vitest-environment jsdom
import { readFileSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import path from "node:path";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { StoreKey } from "./keys";
import { builtinPromptsFrom, fetchPromptsFile, PromptLibrary, promptsFileUrl, type Prompt } from "./prompt";

const FILE_TEXT = readFileSync(path.resolve(__dirname, "../public/prompts.json"), "utf8");
const FILE = JSON.parse(FILE_TEXT) as { cn: [string, string][]; en: unknown[] };
const ID = /^[A-Za-z0-9_-]{21}$/;

// The front end's files as a static server would hand them out: the data file at the root,
// and whatever a test sets for it.
let fileAnswer: { status: number; body: string } = { status: 200, body: FILE_TEXT };
const requested: string[] = [];
let server: Server;
let origin = "";

beforeAll(async () => {
  server = createServer((req, res) => {
    requested.push(req.url ?? "");
    if (req.url !== "/prompts.json") {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(fileAnswer.status, { "Content-Type": "application/json" }).end(fileAnswer.body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});
afterAll(() => new Promise<void>((resolve) => server.close(() => resolve())));
afterEach(() => {
  fileAnswer = { status: 200, body: FILE_TEXT };
  requested.length = 0;
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

const userPrompt = (id: string, title: string, createdAt: number): Prompt => ({
  id,
  title,
  content: `${title} 的内容`,
  createdAt,
  isUser: true,
});

async function loadedLibrary(stored: Record<string, Prompt> = {}, page = "/chat") {
  const library = new PromptLibrary();
  library.setUserPrompts(stored);
  await library.load(() => fetchPromptsFile(origin + page));
  return library;
}

const titles = (prompts: Prompt[]) => prompts.map((prompt) => prompt.title);

describe("the built-in prompts", () => {
  it("are the 121 Chinese entries in file order, each a fresh record made at loading time", () => {
    const prompts = builtinPromptsFrom(FILE, 1234);
    expect(prompts).toHaveLength(121);
    expect(titles(prompts)).toEqual(FILE.cn.map(([title]) => title));
    expect(prompts.map((p) => p.content)).toEqual(FILE.cn.map(([, content]) => content));
    expect(prompts.every((p) => ID.test(p.id) && p.createdAt === 1234 && p.isUser === false)).toBe(true);
    expect(new Set(prompts.map((p) => p.id)).size).toBe(121);
  });

  it("skip entries without a title or a text, and anything that is not such a pair", () => {
    const data = { cn: [["", "text"], ["title", ""], [], "loose text", [1, "text"], ["keep", "this"], null], en: [["x", "y"]] };
    expect(titles(builtinPromptsFrom(data))).toEqual(["keep"]);
  });

  it.each([null, "text", {}, { cn: "not a list" }, { en: [["x", "y"]] }])("are none for a file holding %j", (data) => {
    expect(builtinPromptsFrom(data)).toEqual([]);
  });
});

describe("loading the data file", () => {
  it.each(["/chat", "/chat/new-chat", "/"])("asks for the root file from %s, once per run", async (page) => {
    expect(promptsFileUrl(origin + page)).toBe(`${origin}/prompts.json`);
    const library = await loadedLibrary({}, page);
    await library.load(() => fetchPromptsFile(origin + page));
    expect(requested).toEqual(["/prompts.json"]);
    expect(library.search("")).toHaveLength(121);
  });

  it.each([
    ["is missing", { status: 404, body: "" }],
    ["is not JSON", { status: 200, body: "[[\"cut short" }],
  ])("keeps only the user's prompts when the file %s, and shows nothing", async (_case, answer) => {
    fileAnswer = answer;
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const library = await loadedLibrary({ a: userPrompt("a", "Linux 速查", 1) });
    expect(titles(library.search(""))).toEqual(["Linux 速查"]);
    expect(titles(library.search("linux"))).toEqual(["Linux 速查"]);
    expect(warn).toHaveBeenCalledWith(expect.stringContaining("[Prompt]"));
  });
});

describe("search", () => {
  const stored = {
    old: userPrompt("old", "旧的周报模板", 1000),
    newest: userPrompt("newest", "Linux 命令速查", 3000),
    middle: userPrompt("middle", "会议纪要", 2000),
  };

  it("lists every prompt for empty text: the user's newest first, then the built-in ones in file order", async () => {
    const library = await loadedLibrary(stored);
    const all = library.search("");
    expect(titles(all.slice(0, 3))).toEqual(["Linux 命令速查", "会议纪要", "旧的周报模板"]);
    expect(titles(all.slice(3))).toEqual(FILE.cn.map(([title]) => title));
    expect(all.slice(0, 3).every((p) => p.isUser)).toBe(true);
  });

  it("finds the Linux terminal among the first built-in matches, after the user's own matches", async () => {
    const library = await loadedLibrary(stored);
    const found = library.search("linux");
    expect(found[0].title).toBe("Linux 命令速查");
    expect(found[1].title).toBe("充当 Linux 终端");
    expect(found.filter((p) => p.isUser)).toHaveLength(1);
  });

  it("searches titles only, and finds nothing for a text that matches none", async () => {
    const library = await loadedLibrary();
    // Almost every prompt text begins with this; no title holds it.
    expect(library.search("我希望你")).toEqual([]);
    expect(library.search("qzxv")).toEqual([]);
    expect(titles(library.search("雅思"))).toContain("担任雅思写作考官");
  });

  it("keeps no limit on the number of matches", async () => {
    const many = { cn: Array.from({ length: 250 }, (_, i) => [`充当助手 ${i}`, "内容"]) };
    const library = new PromptLibrary();
    library.setUserPrompts({});
    await library.load(async () => many);
    expect(library.search("充当")).toHaveLength(250);
  });
});

// The store itself, restored from local storage as a page load does.
describe("the stored state", () => {
  const stored = { p1: { id: "p1", title: "Linux 速查", content: "ls", createdAt: 5, isUser: true } };

  async function restoreWith(value: unknown) {
    localStorage.clear();
    if (value !== undefined) localStorage.setItem(StoreKey.Prompt, JSON.stringify(value));
    // The page is at "/chat" on the in-test server, whichever address jsdom gives it.
    const pageFetch = globalThis.fetch;
    vi.stubGlobal("fetch", (url: string) => pageFetch(origin + new URL(url).pathname));
    vi.resetModules();
    const module = await import("./prompt");
    await module.promptLibrary.load(async () => undefined);
    return module;
  }

  const read = () => JSON.parse(localStorage.getItem(StoreKey.Prompt) ?? "null");

  it("starts empty at version 3 and loads the data file once it has been read back", async () => {
    const { usePromptStore } = await restoreWith(undefined);
    expect(read()).toEqual({ version: 3, state: { counter: 0, prompts: {}, lastUpdateTime: 0 } });
    expect(requested).toEqual(["/prompts.json"]);
    expect(usePromptStore.getState().search("")).toHaveLength(121);
  });

  it("gives every prompt of a version-2 state a new id, keeps the map keys and searches them", async () => {
    const { usePromptStore } = await restoreWith({ version: 2, state: { counter: 1, prompts: stored } });
    const saved = read();
    expect(saved.version).toBe(3);
    expect(Object.keys(saved.state.prompts)).toEqual(["p1"]);
    expect(saved.state.prompts.p1.id).toMatch(ID);
    expect(saved.state.prompts.p1).toMatchObject({ title: "Linux 速查", content: "ls" });
    const [first] = usePromptStore.getState().search("linux");
    expect(first).toMatchObject({ id: saved.state.prompts.p1.id, title: "Linux 速查", isUser: true });
  });

  it("keeps the ids of a version-3 state", async () => {
    const { usePromptStore } = await restoreWith({ version: 3, state: { counter: 1, prompts: stored } });
    expect(read().state.prompts).toEqual(stored);
    expect(usePromptStore.getState().search("")[0].id).toBe("p1");
  });

  it("skips stored prompts that are not records", async () => {
    const broken = { ...stored, bad: "text", worse: null, noTitle: { id: "x", content: "c" } };
    const { usePromptStore } = await restoreWith({ version: 3, state: { counter: 1, prompts: broken } });
    expect(titles(usePromptStore.getState().search("").filter((p) => p.isUser))).toEqual(["Linux 速查"]);
  });
});
