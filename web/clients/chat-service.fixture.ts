// A small chat service for tests: real HTTP on a free port, answering in the service's
// envelope. Each route's answer can be changed per test; every request is recorded.
import { createServer, type IncomingMessage, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, afterEach, beforeAll, beforeEach, vi } from "vitest";
import type { QueryClient } from "@tanstack/react-query";
import { ChatDataClient } from "./chat-data";
import { makeQueryClient } from "./query-client";

export interface RecordedRequest {
  method: string;
  path: string;
  headers: IncomingMessage["headers"];
  body: unknown;
}

export interface Answer {
  status?: number;
  /** Sent as JSON unless `raw` is given. */
  body?: unknown;
  raw?: string;
  /** The media type of a `raw` answer; "text/html" unless given. */
  contentType?: string;
  delayMs?: number;
  /** Never answer (the client's timeout must end the call). */
  hang?: boolean;
}

export const PREFIX = "/quorvel";

export class ChatServiceFixture {
  readonly requests: RecordedRequest[] = [];
  private answers = new Map<string, Answer>();
  private server: Server | undefined;
  private hanging = new Set<() => void>();
  baseUrl = "";

  /** Sets the answer of "METHOD /path" (the path below the base URL, without a query). */
  answer(route: string, answer: Answer) {
    this.answers.set(route, answer);
  }

  reset() {
    this.requests.length = 0;
    this.answers.clear();
  }

  async start(): Promise<this> {
    this.server = createServer((req, res) => {
      // Pages call it cross-origin, as they call the real service.
      res.setHeader("Access-Control-Allow-Origin", "*");
      if (req.method === "OPTIONS") {
        res.writeHead(204, {
          "Access-Control-Allow-Methods": "GET, POST, DELETE",
          "Access-Control-Allow-Headers": "Content-Type, X-Access-Token",
        });
        res.end();
        return;
      }
      const chunks: Buffer[] = [];
      req.on("data", (chunk: Buffer) => chunks.push(chunk));
      req.on("end", () => {
        const path = (req.url ?? "").replace(PREFIX, "").split("?")[0];
        const text = Buffer.concat(chunks).toString("utf8");
        this.requests.push({
          method: req.method ?? "",
          path,
          headers: req.headers,
          body: text ? JSON.parse(text) : undefined,
        });
        const answer = this.answers.get(`${req.method} ${path}`) ?? { body: { success: true, result: true } };
        if (answer.hang) {
          const end = () => res.destroy();
          this.hanging.add(end);
          return;
        }
        setTimeout(() => {
          res.writeHead(answer.status ?? 200, { "Content-Type": answer.raw === undefined ? "application/json" : (answer.contentType ?? "text/html") });
          res.end(answer.raw ?? JSON.stringify(answer.body));
        }, answer.delayMs ?? 0);
      });
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    const { port } = this.server.address() as AddressInfo;
    this.baseUrl = `http://127.0.0.1:${port}${PREFIX}`;
    return this;
  }

  async stop() {
    this.hanging.forEach((end) => end());
    this.server?.closeAllConnections();
    await new Promise<void>((resolve) => this.server?.close(() => resolve()));
  }
}

export interface ChatServiceHarness {
  service: ChatServiceFixture;
  /** A fresh cache for each test. */
  cache: QueryClient;
  /** A data client on the fixture and `cache`. */
  client: ChatDataClient;
}

/** Where the harness's data clients read the sign-in token, and how a test sets it. */
export interface TokenSource {
  read: () => string;
  write: (token: string) => void;
}

let fixtureToken = "";

/** The token the data clients of `setUpChatService` hand in (client tests have no access store). */
export function setToken(token: string) {
  fixtureToken = token;
}

/**
 * Registers the hooks of a test file that talks to the fixture: the service runs for the
 * whole file; each test gets a fresh cache and client, a signed-in user with `token`, and
 * a quiet console (tests look at the console spies when the logs matter). Store and screen
 * tests take the token from the access store instead: `@/stores/chat-service.fixture`.
 */
export function setUpChatService(
  token = "tok",
  tokens: TokenSource = { read: () => fixtureToken, write: setToken },
): ChatServiceHarness {
  const harness = { service: new ChatServiceFixture() } as ChatServiceHarness;
  beforeAll(() => harness.service.start());
  afterAll(() => harness.service.stop());
  beforeEach(() => {
    harness.service.reset();
    harness.cache = makeQueryClient();
    harness.client = new ChatDataClient({
      baseUrl: harness.service.baseUrl,
      queryClient: harness.cache,
      token: tokens.read,
    });
    tokens.write(token);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
  });
  afterEach(() => {
    vi.restoreAllMocks();
    harness.cache.clear();
  });
  return harness;
}
