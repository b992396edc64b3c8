import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { makeEmptySession, type ChatSession } from "@/lib/records";
import { ChatClient, clientForSession } from "./chat-client";
import { ModelProvider } from "./constants";
import { formatAsJsonBlock } from "./format";
import { GptClient } from "./gpt";
import { chatRequestHeaders } from "./headers";
import { LangChainClient } from "./langchain";
import { StreamDiffusionClient } from "./stream-diffusion";

afterEach(() => vi.restoreAllMocks());

describe("formatAsJsonBlock", () => {
  const fence = (text: string) => "```json\n" + text + "\n```";
  it.each([
    ["an object, indented by two blanks", { error: true, message: "x" }, fence('{\n  "error": true,\n  "message": "x"\n}')],
    ["an error, by its own text", new Error("boom"), fence("Error: boom")],
    ["a plain text, fenced", "some text", fence("some text")],
    ["a text that already is a block, unchanged", "```json\n{}\n```", "```json\n{}\n```"],
    ["a number", 42, fence("42")],
    ["an empty object with its own text form", { toString: () => "custom" }, fence("custom")],
  ])("writes %s", (_name, value, expected) => {
    expect(formatAsJsonBlock(value)).toBe(expected);
  });

  it("survives a value that JSON cannot write", () => {
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(formatAsJsonBlock(cyclic)).toBe("```json\n[object Object]\n```");
  });
});

describe("chatRequestHeaders", () => {
  const json = { "Content-Type": "application/json", Accept: "application/json" };
  // The access settings' defaults: access control on, no key, no code.
  const settings = { provider: "OpenAI", openaiApiKey: "", needCode: true, accessCode: "" };

  it.each([
    ["nothing else without a key or code", {}, "qwen-turbo", json],
    ["the user's own key as a bearer, trimmed", { openaiApiKey: "  sk-1 " }, "qwen-turbo", { ...json, Authorization: "Bearer sk-1" }],
    ["an Azure key under its own name, without Bearer", { provider: "Azure" as const, openaiApiKey: "az" }, "qwen-turbo", { ...json, "api-key": "az" }],
    ["the access code with its prefix", { accessCode: "c0de" }, "qwen-turbo", { ...json, Authorization: "Bearer nk-c0de" }],
    ["the key before the access code", { accessCode: "c0de", openaiApiKey: "sk-1" }, "qwen-turbo", { ...json, Authorization: "Bearer sk-1" }],
    ["no access code when access control is off", { accessCode: "c0de", needCode: false }, "qwen-turbo", json],
    ["no credential for Gemini models", { openaiApiKey: "sk-1" }, "gemini-pro", json],
    ["never the sign-in token", { token: "tok" }, "qwen-turbo", json],
  ])("carry %s", (_name, access, model, expected) => {
    expect(chatRequestHeaders(model, { ...settings, ...access })).toEqual(expected);
  });
});

describe("clientForSession", () => {
  const session = (change: (s: ChatSession) => void = () => {}) => {
    const s = makeEmptySession();
    change(s);
    return s;
  };
  const gptConfig = (s: ChatSession) => {
    s.mask.modelConfig = { ...s.mask.modelConfig!, provider: { id: "OpenAI", providerName: "OpenAI", providerType: "OpenAI" } };
  };

  it.each([
    ["the default settings", session(), ModelProvider.LangChain, LangChainClient],
    ["a knowledge base", session((s) => { gptConfig(s); s.knowledge = { id: "kb", name: "KB" }; }), ModelProvider.LangChain, LangChainClient],
    ["an agent of the service's own kind", session((s) => { gptConfig(s); s.mask.provider = "LangChain"; }), ModelProvider.LangChain, LangChainClient],
    ["a picture agent", session((s) => { gptConfig(s); s.mask.provider = "StreamDiffusion"; }), ModelProvider.StreamDiffusion, StreamDiffusionClient],
    ["other settings", session(gptConfig), ModelProvider.GPT, GptClient],
    ["an agent without settings", session((s) => { s.mask.modelConfig = null; }), ModelProvider.GPT, GptClient],
  ])("gives %s the matching client", (_name, s, provider, kind) => {
    const client = clientForSession(s);
    expect(client.provider).toBe(provider);
    expect(client.llm).toBeInstanceOf(kind);
  });

  it("makes a GPT client by default", () => {
    expect(new ChatClient().llm).toBeInstanceOf(GptClient);
  });
});

describe("the picture client and publishing", () => {
  let server: Server;
  let base = "";
  const received: { url: string; headers: Record<string, unknown>; body: any }[] = [];
  let answers: (() => { status: number; body: string })[] = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on("data", (c: Buffer) => chunks.push(c));
      req.on("end", () => {
        received.push({ url: req.url ?? "", headers: req.headers, body: JSON.parse(Buffer.concat(chunks).toString() || "null") });
        const answer = answers.shift()?.() ?? { status: 200, body: "{}" };
        res.writeHead(answer.status, { "Content-Type": "application/json" });
        res.end(answer.body);
      });
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => server.close());
  beforeEach(() => {
    received.length = 0;
    answers = [];
    vi.spyOn(console, "log").mockImplementation(() => {});
  });

  const picture = (n: number) => () => ({ status: 200, body: JSON.stringify({ base64_image: `IMG${n}` }) });

  it("asks six times with the last user message and shows each picture as it comes", async () => {
    answers = [1, 2, 3, 4, 5, 6].map(picture);
    const updates: string[] = [];
    const finished: string[] = [];
    await new StreamDiffusionClient({ predictionUrl: `${base}/api/predict` }).chat({
      messages: [
        { role: "user", content: "a cat" },
        { role: "assistant", content: "..." },
        { role: "user", content: "a red fox" },
      ],
      config: { model: "sd", stream: true },
      onUpdate: (_text, p) => updates.push(p),
      onFinish: (text) => finished.push(text),
    });
    expect(received.map((r) => r.body)).toEqual(Array(6).fill({ prompt: "a red fox" }));
    expect(received[0].headers["content-type"]).toBe("application/json");
    expect(updates).toEqual([1, 2, 3, 4, 5, 6].map((n) => `![](data:image/jpeg;base64,IMG${n})`));
    expect(finished).toEqual([updates.join("")]);
  });

  it("reports a round that brings no picture and stops there", async () => {
    answers = [picture(1), () => ({ status: 500, body: '{"error":"gpu"}' })];
    const errors: Error[] = [];
    const finished: string[] = [];
    await new StreamDiffusionClient({ predictionUrl: `${base}/api/predict` }).chat({
      messages: [{ role: "user", content: "x" }],
      config: { model: "sd", stream: true },
      onFinish: (text) => finished.push(text),
      onError: (error) => errors.push(error),
    });
    expect(received).toHaveLength(2);
    expect(finished).toEqual([]);
    expect(errors[0].message).toMatch(/HTTP 500/);
  });

  it("publishes a conversation and returns its link", async () => {
    answers = [() => ({ status: 200, body: JSON.stringify({ id: "abc123", deleteKey: "k" }) })];
    const client = new ChatClient(ModelProvider.LangChain, { baseUrl: `${base}/quorvel`, siteUrl: "https://example.test" });
    const long = "q".repeat(200);
    const shared = await client.share([
      { role: "user", content: long },
      { role: "assistant", content: "answer" },
    ]);
    expect(shared).toEqual({ ok: true, value: { id: "abc123", deleteKey: "k", link: "https://example.test/share/chat?id=abc123" } });
    expect(received[0].url).toBe("/quorvel/public/share/conversations");
    expect(received[0].headers["x-access-token"]).toBeUndefined();
    expect(received[0].body).toEqual({
      avatar: null,
      title: `${"q".repeat(180)}...`,
      content: {
        items: [
          { from: "human", value: long },
          { from: "gpt", value: "answer" },
          { from: "human", value: "分享自 [Quorvel]: https://example.test" },
        ],
      },
    });
  });

  it("returns no link when the answer has no id", async () => {
    answers = [() => ({ status: 200, body: "{}" })];
    const client = new ChatClient(ModelProvider.GPT, { baseUrl: base, siteUrl: "https://example.test" });
    expect(await client.share([{ role: "user", content: "hi" }], null, "Title")).toEqual({ ok: true, value: undefined });
    expect(received[0].body.title).toBe("Title");
  });

  // A refusal used to be read like an answer without an id, so the user saw nothing at all.
  it.each([
    ["a refused size", { status: 413, body: JSON.stringify({ error: "too large" }) }, { kind: "refused", status: 413, reason: "too large (413)" }],
    ["a refusal that is not JSON", { status: 502, body: "<html>" }, { kind: "refused", status: 502, reason: "An unexpected error occurred" }],
    ["a refused credential", { status: 401, body: JSON.stringify({ error: "sign in" }) }, { kind: "unauthorized", status: 401 }],
  ])("reports %s as a failure", async (_name, answer, failure) => {
    answers = [() => answer];
    const client = new ChatClient(ModelProvider.GPT, { baseUrl: base, siteUrl: "https://example.test" });
    expect(await client.share([{ role: "user", content: "hi" }])).toMatchObject({ ok: false, ...failure });
  });

  it("reports an unreachable service as a network failure", async () => {
    const closed = createServer();
    await new Promise<void>((resolve) => closed.listen(0, "127.0.0.1", resolve));
    const port = (closed.address() as AddressInfo).port;
    await new Promise((resolve) => closed.close(resolve));
    const client = new ChatClient(ModelProvider.GPT, { baseUrl: `http://127.0.0.1:${port}` });
    expect(await client.share([{ role: "user", content: "hi" }])).toMatchObject({ ok: false, kind: "network" });
  });
});
