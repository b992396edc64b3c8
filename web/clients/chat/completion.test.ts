import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { makeDefaultModelConfig } from "@/lib/model-config";
import { CompletionServer, INVOKE_PATH, STREAM_PATH, done, json, piece, sse } from "./completion-server.fixture";
import { GptClient } from "./gpt";
import { LangChainClient } from "./langchain";
import type { ChatOptions, RequestConfig } from "./types";

// Generous: the machines that run these are often busy, and a wait ends as soon as it holds.
const PATIENCE = { timeout: 5000 };

const server = new CompletionServer();
let logs: ReturnType<typeof vi.spyOn>;
let errorLogs: ReturnType<typeof vi.spyOn>;

beforeAll(() => server.start());
afterAll(() => server.stop());
beforeEach(() => {
  server.reset();
  logs = vi.spyOn(console, "log").mockImplementation(() => {});
  errorLogs = vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => vi.restoreAllMocks());

const streamed: RequestConfig = { model: "qwen-turbo", stream: true };
const whole: RequestConfig = { model: "qwen-turbo", stream: false };
const question = [{ role: "user" as const, content: "hi" }];

/** Runs a request and records every callback. */
function request(client: { chat(o: ChatOptions): Promise<void> }, extra: Partial<ChatOptions> = {}) {
  const seen = {
    updates: [] as [string, string][],
    finished: [] as string[],
    errors: [] as Error[],
    controller: undefined as AbortController | undefined,
    order: [] as string[],
  };
  const started = client.chat({
    messages: question,
    config: streamed,
    onUpdate: (text, p) => {
      seen.updates.push([text, p]);
      seen.order.push("update");
    },
    onFinish: (text) => {
      seen.finished.push(text);
      seen.order.push("finish");
    },
    onError: (error) => {
      seen.errors.push(error);
      seen.order.push("error");
    },
    onController: (controller) => (seen.controller = controller),
    ...extra,
  });
  return { seen, started };
}

const langChain = (timeoutMs?: number) => new LangChainClient({ baseUrl: server.baseUrl, timeoutMs });

describe("a streamed reply", () => {
  it("delivers the whole text once and reveals it in growing pieces", async () => {
    server.script(sse(piece("Hel"), { wait: 30 }, piece("lo "), { raw: ": keep-alive\n\n" }, piece("world"), done));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toEqual(["Hello world"]), PATIENCE);
    expect(seen.errors).toEqual([]);
    for (const [text, p] of seen.updates) {
      expect("Hello world".startsWith(text)).toBe(true);
      expect(text.endsWith(p)).toBe(true);
    }
    expect(logs).toHaveBeenCalledWith("[LangChain] request response content type: ", "text/event-stream; charset=utf-8");
    await vi.waitFor(() => expect(logs).toHaveBeenCalledWith("[Response Animation] finished"), PATIENCE);
  });

  it('finishes with "" and then reports an empty response when "[DONE]" comes first', async () => {
    server.script(sse(done, piece("too late")));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), PATIENCE);
    expect(seen.finished).toEqual([""]);
    expect(seen.errors[0].message).toBe("empty response from server");
    expect(seen.order).toEqual(["finish", "error"]);
  });

  it("shows a 401 with the words for it and the JSON body as a block", async () => {
    const body = { success: false, code: 401, message: "sign in first" };
    server.script(json(body, 401));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), PATIENCE);
    expect(seen.finished[0]).toBe(`\n\n未认证\n\n\`\`\`json\n${JSON.stringify(body, null, 2)}\n\`\`\``);
    expect(seen.errors).toEqual([]);
  });

  it.each([
    ["a 500 with a text body", { status: 500, contentType: "text/html", body: "<h1>down</h1>" }, "\n\n<h1>down</h1>"],
    ["a 200 that is not an event stream", { status: 200, contentType: "application/json", body: '{"content":"x"}' }, '\n\n```json\n{\n  "content": "x"\n}\n```'],
    ["a 201 event stream", { status: 201, contentType: "text/event-stream", body: "data: [DONE]\n\n" }, "\n\ndata: [DONE]\n\n"],
  ])("delivers %s as the reply text", async (_name, script, expected) => {
    server.script(script);
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toEqual([expected]), PATIENCE);
  });

  it("takes a text/plain body whole as the reply", async () => {
    server.script({ contentType: "text/plain; charset=utf-8", body: "plain **answer**\n" });
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toEqual(["plain **answer**\n"]), PATIENCE);
    await new Promise((resolve) => setTimeout(resolve, 60));
    expect(seen.errors).toEqual([]);
  });

  it("skips events that are not JSON and logs them", async () => {
    server.script(sse(piece("a"), { event: "not json {" }, piece("b"), { event: '{"other":1}' }, done));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toEqual(["ab"]), PATIENCE);
    expect(errorLogs).toHaveBeenCalledWith("[Request] parse error", "(10 characters)", "SyntaxError");
  });

  it("reports a connection cut mid-stream once, after showing all it received", async () => {
    server.script(sse(piece("partial "), piece("answer"), { wait: 50 }, { cut: true }));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), PATIENCE);
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(seen.finished).toEqual([]);
    expect(seen.updates.at(-1)?.[0]).toBe("partial answer");
    expect(seen.order.at(-1)).toBe("error");
    expect(server.completions()).toHaveLength(1);
  });

  it("gives up on headers that do not come within the timeout and reports an empty response", async () => {
    server.script({ stall: true });
    const { seen } = request(langChain(300));
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), { timeout: 3000 });
    expect(seen.finished).toEqual([""]);
    expect(seen.errors[0].message).toBe("empty response from server");
    expect(seen.controller?.signal.aborted).toBe(true);
    await server.completions()[0].closed;
  });

  it("keeps exactly the text received, shown and pending, when stopped", async () => {
    const long = "x".repeat(300);
    server.script(sse(piece(long), { wait: 10_000 }, piece("never")));
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.updates.length).toBeGreaterThan(0), PATIENCE);
    seen.controller!.abort();
    expect(seen.finished).toEqual([long]);
    expect(seen.updates.at(-1)![0].length).toBeLessThan(300);
    await server.completions()[0].closed;
    await new Promise((resolve) => setTimeout(resolve, 60));
    expect(seen.errors).toEqual([]);
    expect(seen.finished).toHaveLength(1);
  });

  it("hands over the abort handle before anything is sent", async () => {
    let requestsAtHandover = -1;
    const { started, seen } = request(langChain(), { onController: () => (requestsAtHandover = server.requests.length) });
    await started;
    expect(requestsAtHandover).toBe(0);
    await vi.waitFor(() => expect(seen.finished).toEqual(["ok"]), PATIENCE);
  });

  it("runs two requests side by side without one touching the other", async () => {
    server.script((r) =>
      r.body.messages[0].content === "break"
        ? sse(piece("bro"), { wait: 30 }, { cut: true })
        : sse(piece("whole "), { wait: 80 }, piece("reply"), done),
    );
    const a = request(langChain(), { messages: [{ role: "user", content: "break" }] });
    const b = request(langChain());
    await vi.waitFor(() => expect(b.seen.finished).toEqual(["whole reply"]), PATIENCE);
    await vi.waitFor(() => expect(a.seen.errors).toHaveLength(1), PATIENCE);
    expect(a.seen.finished).toEqual([]);
    expect(b.seen.errors).toEqual([]);
  });
});

describe("the request", () => {
  it("sends the service's body in its field order, text only, without max_tokens", async () => {
    const messages = [
      { role: "system" as const, content: "be brief" },
      { role: "user" as const, content: [{ type: "text" as const, text: "look" }, { type: "image_url" as const, image_url: { url: "data:image/png;base64,AAA" } }] },
    ];
    const { seen } = request(langChain(), {
      messages,
      config: { ...streamed, model: "qwen-max" },
      sessionConfig: { temperature: 0.2, presence_penalty: 1 },
      globalConfig: { ...makeDefaultModelConfig(), temperature: 0.5, top_p: 0.9 },
      baseId: "kb1",
      tools: null,
    });
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), PATIENCE);
    const [sent] = server.completions();
    expect(sent.path).toBe(STREAM_PATH);
    expect(Object.keys(sent.body)).toEqual([
      "messages", "baseId", "tools", "stream", "model", "temperature", "presence_penalty", "frequency_penalty", "top_p", "provider",
    ]);
    expect(sent.body).toEqual({
      messages: [{ role: "system", content: "be brief" }, { role: "user", content: "look" }],
      baseId: "kb1",
      tools: null,
      stream: true,
      model: "qwen-max",
      temperature: 0.2,
      presence_penalty: 1,
      frequency_penalty: 0,
      top_p: 0.9,
      provider: "LangChain",
    });
    expect(sent.headers["content-type"]).toBe("application/json");
    expect(sent.headers.accept).toBe("application/json, text/event-stream");
    expect(sent.headers["x-access-token"]).toBeUndefined();
    expect(logs).toHaveBeenCalledWith("[Request] lang chain payload: ", { model: "qwen-max", stream: true, messages: 2, baseId: "kb1" });
    // The user's messages never reach the log.
    expect(JSON.stringify(logs.mock.calls)).not.toMatch(/be brief|look/);
  });

  it("leaves baseId and tools out when there are none", async () => {
    const { seen } = request(langChain());
    await vi.waitFor(() => expect(seen.finished).toHaveLength(1), PATIENCE);
    expect(server.completions()[0].text).not.toMatch(/baseId|tools|max_tokens/);
  });

  it("asks the invoke path for a reply without streaming, with the tools", async () => {
    server.script(json({ content: "tool answer" }));
    const tools = [{ type: "function", function: { name: "lookup" } }];
    const { seen } = request(langChain(), { config: whole, tools });
    await vi.waitFor(() => expect(seen.finished).toEqual(["tool answer"]), PATIENCE);
    const [sent] = server.completions();
    expect(sent.path).toBe(INVOKE_PATH);
    expect(sent.body).toMatchObject({ stream: false, tools });
    expect(seen.updates).toEqual([]);
  });

  it.each([
    ["an answer that is not JSON", { contentType: "text/html", body: "<html>" }, /JSON/],
    ["a refused connection", undefined, /fetch failed|Failed to fetch/],
  ])("reports %s of a non-streamed request", async (_name, script, message) => {
    if (script) server.script(script);
    const client = script ? langChain() : new LangChainClient({ baseUrl: "http://127.0.0.1:9/quorvel" });
    const { seen } = request(client, { config: whole });
    await vi.waitFor(() => expect(seen.errors).toHaveLength(1), PATIENCE);
    expect(seen.errors[0].message).toMatch(message);
    expect(seen.finished).toEqual([]);
  });

  it("tells a stop from a timeout in a non-streamed request", async () => {
    server.script({ stall: true });
    const stopped = request(langChain(), { config: whole });
    const timedOut = request(langChain(200), { config: whole });
    await vi.waitFor(() => expect(stopped.seen.controller).toBeDefined(), PATIENCE);
    stopped.seen.controller!.abort();
    await vi.waitFor(() => expect(stopped.seen.errors).toHaveLength(1), PATIENCE);
    await vi.waitFor(() => expect(timedOut.seen.errors).toHaveLength(1), { timeout: 3000 });
    expect(stopped.seen.errors[0].message).toContain("aborted");
    expect(timedOut.seen.errors[0].message).not.toContain("aborted");
    expect(timedOut.seen.errors[0].message).toMatch(/^no answer from the chat service within/);
  });
});

describe("the OpenAI dialect", () => {
  const gpt = () => new GptClient({ baseUrl: server.baseUrl });
  const delta = (content?: string) => ({ event: JSON.stringify({ choices: [{ delta: content === undefined ? {} : { content } }] }) });

  it("sends only its seven fields and reads the pieces from the first choice's delta", async () => {
    server.script(sse(delta("Hi"), delta(), delta(" there"), { event: JSON.stringify({ choices: [] }) }, done));
    const { seen } = request(gpt(), { baseId: "kb1", tools: [] });
    await vi.waitFor(() => expect(seen.finished).toEqual(["Hi there"]), PATIENCE);
    expect(Object.keys(server.completions()[0].body)).toEqual([
      "messages", "stream", "model", "temperature", "presence_penalty", "frequency_penalty", "top_p",
    ]);
    expect(logs).toHaveBeenCalledWith("[Request] openai payload: ", expect.anything());
    expect(logs).toHaveBeenCalledWith("[OpenAI] request response content type: ", expect.stringContaining("text/event-stream"));
  });

  it.each([
    [{ choices: [{ message: { content: "whole" } }] }, "whole"],
    [{ choices: [] }, ""],
    [{ content: "not this dialect" }, ""],
  ])("reads a whole answer %j as %j", async (answer, expected) => {
    server.script(json(answer));
    const { seen } = request(gpt(), { config: whole });
    await vi.waitFor(() => expect(seen.finished).toEqual([expected]), PATIENCE);
  });
});
