// The model clients against the local chat service and its test switches (chosen by model
// name, "quorvel-test-<mode>[:<number>]").
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { GptClient } from "./gpt";
import { LangChainClient } from "./langchain";
import { noteMissingBinary, startLocalServices, type LocalServices } from "./local-services.fixture";
import type { ChatOptions } from "./types";

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 5000 };

const missing = noteMissingBinary();
let services: LocalServices;

beforeAll(async () => {
  if (!missing) services = await startLocalServices();
}, 20_000);
afterAll(() => services?.stop());
beforeEach(() => {
  vi.spyOn(console, "log").mockImplementation(() => {});
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

function ask(model: string, extra: Partial<ChatOptions> & { timeoutMs?: number; gpt?: boolean } = {}) {
  const seen = { updates: [] as string[], finished: [] as string[], errors: [] as Error[], controller: undefined as AbortController | undefined };
  const options = { baseUrl: services.chatBaseUrl, timeoutMs: extra.timeoutMs };
  const client = extra.gpt ? new GptClient(options) : new LangChainClient(options);
  const started = client.chat({
    messages: [{ role: "user", content: "hi" }],
    config: { model, stream: true },
    onUpdate: (text) => seen.updates.push(text),
    onFinish: (text) => seen.finished.push(text),
    onError: (error) => seen.errors.push(error),
    onController: (controller) => (seen.controller = controller),
    ...extra,
  });
  return { seen, started };
}

describe.skipIf(missing)("the model clients against the local services", () => {
  // Browsers always offer compression. A compressed event stream is held back by the
  // compressor until it fills, so the reply would arrive all at once at the end.
  it("are answered with event streams that are not compressed, as a browser asks for them", async () => {
    const response = await fetch(`${services.chatBaseUrl}/public/chat/gpt/v1/chat/completions`, {
      method: "POST",
      headers: { "Content-Type": "application/json", "Accept-Encoding": "gzip, deflate, br" },
      body: JSON.stringify({ messages: [{ role: "user", content: "hi" }], stream: true, model: "qwen-turbo" }),
    });
    await response.body?.cancel();
    expect(response.headers.get("content-type")).toMatch(/^text\/event-stream/);
    expect(response.headers.get("content-encoding")).toBeNull();
  });

  it.each([
    ["its own dialect", false],
    ["the OpenAI dialect", true],
  ])("stream a whole reply in %s", async (_name, gpt) => {
    const { seen } = ask("qwen-turbo", { gpt });
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), { timeout: 5000 });
    expect(seen.finished[0]).toMatch(/^## About "hi"\n/);
    expect(seen.finished[0].length).toBeGreaterThan(200);
    expect(seen.updates.length).toBeGreaterThan(0);
    expect(seen.errors).toEqual([]);
  });

  it('report an empty response after a stream that is only "[DONE]"', async () => {
    const { seen } = ask("quorvel-test-empty");
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), PATIENCE);
    expect([seen.finished, seen.errors[0].message]).toEqual([[""], "empty response from server"]);
  });

  it("show a 401 with its JSON body", async () => {
    const { seen } = ask("quorvel-test-unauthorized");
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), PATIENCE);
    expect(seen.finished[0]).toMatch(/^\n\n未认证\n\n```json\n\{\n  "success": false,\n  "code": 401,\n/);
  });

  it("take a text/plain answer whole", async () => {
    const { seen } = ask("quorvel-test-plain");
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), PATIENCE);
    expect(seen.finished[0]).toMatch(/^## About "hi"\n[\s\S]*\| Model \| quorvel-test-plain \|/);
    expect(seen.updates).toEqual([]);
  });

  it("skip events that are not JSON", async () => {
    const { seen } = ask("quorvel-test-bad-json");
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), { timeout: 5000 });
    expect(seen.finished[0]).toMatch(/^## About "hi"\n/);
    expect(seen.finished[0]).not.toContain("not JSON");
    expect(console.error).toHaveBeenCalledWith("[Request] parse error", "(24 characters)", "SyntaxError");
  });

  it("report a connection cut after two pieces, keeping them", async () => {
    const { seen } = ask("quorvel-test-fail:2");
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), PATIENCE);
    expect(seen.finished).toEqual([]);
    expect(seen.updates.at(-1)).toBe("## About");
  });

  it("give up when the headers do not come in time", async () => {
    const { seen } = ask("quorvel-test-stall:3000", { timeoutMs: 300 });
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), { timeout: 3000 });
    expect(seen.finished).toEqual([""]);
    expect(seen.errors[0].message).toBe("empty response from server");
  });

  it("keep exactly the text received when stopped", async () => {
    const { seen } = ask("quorvel-test-slow:40");
    await vi.waitFor(() => expect(seen.updates.length).toBeGreaterThan(2), { timeout: 5000 });
    seen.controller!.abort();
    expect(seen.finished).toHaveLength(1);
    const kept = seen.finished[0];
    expect(kept.startsWith(seen.updates.at(-1)!)).toBe(true);
    await new Promise((resolve) => setTimeout(resolve, 200));
    expect(seen.finished).toEqual([kept]);
    expect(seen.errors).toEqual([]);
  });

  it("get a whole answer without streaming for an agent with tools", async () => {
    const { seen, started } = ask("qwen-turbo", { config: { model: "qwen-turbo", stream: false }, tools: [] });
    await started;
    expect(seen.finished).toHaveLength(1);
    expect(seen.finished[0]).toMatch(/^## About "hi"\n/);
    expect(seen.updates).toEqual([]);
  });

  it.each([
    { base: "a built-in base", baseId: "0bR4kM2xLq7VnT9cWz1eH", answered: true },
    { base: "a base that does not exist", baseId: "kb-1", answered: false },
  ])("answer from $base only when it may be read", async ({ baseId, answered }) => {
    const { seen } = ask("qwen-turbo", { baseId, messages: [{ role: "user", content: "什么是监督学习？" }] });
    await vi.waitFor(() => expect(seen.finished.length + seen.errors.length).toBeGreaterThan(0), { timeout: 5000 });
    if (answered) {
      expect(seen.errors).toEqual([]);
      expect(seen.finished[0]).toContain("机器学习入门");
    } else {
      expect(seen.finished.join("")).not.toContain("机器学习入门");
    }
  });
});
