// A chat service for the chat client and send flow tests, over real HTTP on a free port.
// The completion paths answer what each test scripts (events with pauses, a cut connection,
// headers that never come); the data paths accept everything. Every request is recorded.
import { createServer, type IncomingMessage, type Server, type ServerResponse } from "node:http";
import type { AddressInfo, Socket } from "node:net";

export const PREFIX = "/quorvel";
export const STREAM_PATH = "/public/chat/gpt/v1/chat/completions";
export const INVOKE_PATH = "/public/chat/gpt/invoke/v1/chat/completions";

export interface Recorded {
  method: string;
  /** Below the base URL, without the query. */
  path: string;
  headers: IncomingMessage["headers"];
  /** The body text as received (field order matters to some tests). */
  text: string;
  body: any;
  /** Resolves when the client has gone away. */
  closed: Promise<void>;
}

/** One step of a scripted answer. */
export type Step =
  | { event: string }
  | { raw: string }
  | { wait: number }
  /** Breaks the connection without ending the body. */
  | { cut: true };

export interface Script {
  status?: number;
  contentType?: string;
  /** Never send the headers (the client's timeout must end the request). */
  stall?: boolean;
  steps?: Step[];
  /** A body sent whole instead of steps. */
  body?: string;
}

export type Scripter = (request: Recorded) => Script;

/** An event that carries a piece of text in the service's own (LangChain) form. */
export const piece = (content: string): Step => ({ event: JSON.stringify({ content }) });
export const done: Step = { event: "[DONE]" };
export const sse = (...steps: Step[]): Script => ({ contentType: "text/event-stream; charset=utf-8", steps });
export const json = (value: unknown, status = 200): Script => ({ status, contentType: "application/json", body: JSON.stringify(value) });

export class CompletionServer {
  readonly requests: Recorded[] = [];
  private server: Server | undefined;
  private sockets = new Set<Socket>();
  private open = 0;
  private scripter: Scripter = () => sse(piece("ok"), done);
  baseUrl = "";

  /** Sets how the completion paths answer from now on. */
  script(scripter: Scripter | Script) {
    this.scripter = typeof scripter === "function" ? scripter : () => scripter;
  }

  reset() {
    this.requests.length = 0;
    this.scripter = () => sse(piece("ok"), done);
  }

  /**
   * Resolves once no request has arrived or been open for `quietMs` (background writes have
   * landed), or after `limitMs` when a stalled answer keeps one open.
   */
  async idle(quietMs = 40, limitMs = 5000): Promise<void> {
    let seen = -1;
    const deadline = Date.now() + limitMs;
    while ((seen !== this.requests.length || this.open > 0) && Date.now() < deadline) {
      seen = this.requests.length;
      await new Promise((resolve) => setTimeout(resolve, quietMs));
    }
  }

  completions(): Recorded[] {
    return this.requests.filter((r) => r.path === STREAM_PATH || r.path === INVOKE_PATH);
  }

  dataRequests(): Recorded[] {
    return this.requests.filter((r) => r.path.startsWith("/api/chat/data"));
  }

  async start(): Promise<this> {
    this.server = createServer((req, res) => this.handle(req, res));
    this.server.on("connection", (socket) => {
      this.sockets.add(socket);
      socket.on("close", () => this.sockets.delete(socket));
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    this.baseUrl = `http://127.0.0.1:${(this.server.address() as AddressInfo).port}${PREFIX}`;
    return this;
  }

  async stop() {
    this.sockets.forEach((socket) => socket.destroy());
    await new Promise<void>((resolve) => this.server?.close(() => resolve()));
  }

  private handle(req: IncomingMessage, res: ServerResponse) {
    // Pages (and jsdom) call it cross-origin, as they call the real service.
    res.setHeader("Access-Control-Allow-Origin", "*");
    if (req.method === "OPTIONS") {
      res.writeHead(204, {
        "Access-Control-Allow-Methods": "GET, POST, DELETE",
        "Access-Control-Allow-Headers": req.headers["access-control-request-headers"] ?? "*",
      });
      res.end();
      return;
    }
    const chunks: Buffer[] = [];
    req.on("data", (chunk: Buffer) => chunks.push(chunk));
    req.on("end", () => {
      const text = Buffer.concat(chunks).toString("utf8");
      this.open++;
      const closed = new Promise<void>((resolve) =>
        res.on("close", () => {
          this.open--;
          resolve();
        }),
      );
      const recorded: Recorded = {
        method: req.method ?? "",
        path: (req.url ?? "").replace(PREFIX, "").split("?")[0],
        headers: req.headers,
        text,
        body: text ? safeParse(text) : undefined,
        closed,
      };
      this.requests.push(recorded);
      if (recorded.path === STREAM_PATH || recorded.path === INVOKE_PATH) {
        void play(this.scripter(recorded), res);
      } else {
        res.writeHead(200, { "Content-Type": "application/json" });
        res.end(JSON.stringify({ success: true, code: 200, result: recorded.method === "GET" ? [] : true }));
      }
    });
  }
}

async function play(script: Script, res: ServerResponse) {
  if (script.stall) return;
  res.writeHead(script.status ?? 200, { "Content-Type": script.contentType ?? "text/event-stream" });
  if (script.body !== undefined) {
    res.end(script.body);
    return;
  }
  res.flushHeaders();
  for (const step of script.steps ?? []) {
    if (res.destroyed) return;
    if ("wait" in step) await new Promise((resolve) => setTimeout(resolve, step.wait));
    else if ("cut" in step) return void res.socket?.destroy();
    else res.write("event" in step ? `data: ${step.event}\n\n` : step.raw);
  }
  res.end();
}

function safeParse(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return text;
  }
}
