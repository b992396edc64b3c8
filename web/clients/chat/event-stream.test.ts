import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { EventStreamParser, fetchEventStream, type StreamEvent } from "./event-stream";

function parse(chunks: string[]): Pick<StreamEvent, "data" | "event" | "id" | "retry">[] {
  const events: StreamEvent[] = [];
  const parser = new EventStreamParser((event) => events.push(event));
  chunks.forEach((chunk) => parser.push(chunk));
  return events;
}

const message = (data: string, extra: Partial<StreamEvent> = {}) => ({ data, event: "message", id: "", retry: undefined, ...extra });

describe("EventStreamParser", () => {
  it.each([
    ["LF line ends", ["data: a\n\ndata: b\n\n"], [message("a"), message("b")]],
    ["CR line ends", ["data: a\r\rdata: b\r\r"], [message("a"), message("b")]],
    ["CR LF line ends", ["data: a\r\n\r\ndata: b\r\n\r\n"], [message("a"), message("b")]],
    ["a CR LF split between chunks", ["data: a\r", "\n\r", "\ndata: b\r\n\r\n"], [message("a"), message("b")]],
    ["an event split anywhere", ["da", "ta: hel", "lo\n", "\n"], [message("hello")]],
    ["several data lines joined by line feeds", ["data: one\ndata: two\n\n"], [message("one\ntwo")]],
    ["empty data lines kept", ["data:\ndata: x\n\n"], [message("\nx")]],
    ["only one blank after the colon dropped", ["data:  two blanks\n\n"], [message(" two blanks")]],
    ["no blank after the colon", ["data:tight\n\n"], [message("tight")]],
    ["a field name alone as an empty value", ["data\ndata: x\n\n"], [message("\nx")]],
    ["comments ignored", [": keep-alive\ndata: x\n\n"], [message("x")]],
    ["an event without data not dispatched", ["event: ping\n\ndata: x\n\n"], [message("x")]],
    ["the event type, reset after each event", ["event: note\ndata: a\n\ndata: b\n\n"], [message("a", { event: "note" }), message("b")]],
    ["the last id carried over", ["id: 7\ndata: a\n\ndata: b\n\n"], [message("a", { id: "7" }), message("b", { id: "7" })]],
    ["a valid retry recorded", ["retry: 3000\ndata: a\n\nretry: soon\ndata: b\n\n"], [message("a", { retry: 3000 }), message("b")]],
    ["a leading byte order mark dropped", ["\uFEFFdata: a\n\n"], [message("a")]],
    ["an incomplete last event dropped", ["data: a\n\ndata: b\n"], [message("a")]],
    ["JSON with colons intact", ['data: {"content":"a: b"}\n\n'], [message('{"content":"a: b"}')]],
  ])("parses %s", (_name, chunks, expected) => {
    expect(parse(chunks)).toEqual(expected);
  });
});

describe("fetchEventStream", () => {
  let server: Server;
  let url = "";
  let lastHeaders: IncomingHttpHeaders = {};

  beforeAll(async () => {
    server = createServer((req, res) => {
      lastHeaders = req.headers;
      if (req.url === "/slow") {
        res.writeHead(200, { "Content-Type": "text/event-stream" });
        res.write("data: first\n\n");
        return; // never ends
      }
      if (req.url === "/cut") {
        res.writeHead(200, { "Content-Type": "text/event-stream" });
        res.write("data: first\n\n", () => setTimeout(() => res.socket?.destroy(), 20));
        return;
      }
      res.writeHead(200, { "Content-Type": "text/event-stream" });
      res.end("data: 你好\n\ndata: [DONE]\n\n");
    });
    await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
    url = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(() => {
    server.closeAllConnections();
    server.close();
  });

  it("announces event streams beside the caller's Accept header, then reads to the end", async () => {
    const seen: string[] = [];
    let opened = 0;
    let closed = 0;
    await fetchEventStream(`${url}/ok`, {
      headers: { Accept: "application/json" },
      body: "{}",
      onOpen: () => void opened++,
      onMessage: (event) => seen.push(event.data),
      onClose: () => void closed++,
    });
    expect(lastHeaders.accept).toBe("application/json, text/event-stream");
    expect([opened, closed, seen]).toEqual([1, 1, ["你好", "[DONE]"]]);
  });

  it("keeps a lowercase accept header as given", async () => {
    await fetchEventStream(`${url}/ok`, { headers: { accept: "text/plain" } });
    expect(lastHeaders.accept).toBe("text/plain");
  });

  it("stops quietly when aborted mid-stream", async () => {
    const controller = new AbortController();
    const calls: string[] = [];
    const reading = fetchEventStream(`${url}/slow`, {
      signal: controller.signal,
      onMessage: (event) => {
        calls.push(`message ${event.data}`);
        controller.abort();
      },
      onClose: () => calls.push("close"),
      onError: () => calls.push("error"),
    });
    await reading;
    expect(calls).toEqual(["message first"]);
  });

  it("reports a broken connection once and does not reconnect", async () => {
    const errors: unknown[] = [];
    const before = lastHeaders;
    let requests = 0;
    server.on("request", () => requests++);
    await fetchEventStream(`${url}/cut`, { onError: (error) => errors.push(error), onClose: () => errors.push("closed") });
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(errors).toHaveLength(1);
    expect(errors[0]).toBeInstanceOf(Error);
    expect(requests).toBe(1);
    expect(lastHeaders).not.toBe(before);
  });

  it("reports a refused connection", async () => {
    const errors: unknown[] = [];
    await fetchEventStream("http://127.0.0.1:9/none", { onError: (error) => errors.push(error) });
    expect(errors).toHaveLength(1);
  });

  it("leaves the body to an open callback that answers false", async () => {
    const seen: string[] = [];
    let closed = false;
    await fetchEventStream(`${url}/ok`, {
      onOpen: async (response) => {
        seen.push(await response.text());
        return false;
      },
      onMessage: (event) => seen.push(event.data),
      onClose: () => (closed = true),
    });
    expect(seen).toEqual(["data: 你好\n\ndata: [DONE]\n\n"]);
    expect(closed).toBe(false);
  });
});
