import type { QueryClient } from "@tanstack/react-query";
import { buildSettings } from "@/lib/build-settings";
import type { Agent, ChatMessage, ChatSession } from "@/lib/records";
import { acceptedLocally, asEnvelope, listResult, type ServiceEnvelope } from "./envelope";
import { failed, failureOf, isFailure, kindOfStatus, succeeded, type Outcome } from "./outcome";
import { chatListKey, queryClient as sharedQueryClient } from "./query-client";

export const DATA_PATH = "/api/chat/data";
export const DATA_TIMEOUT_MS = 5000;
export const DEFAULT_PAGE_SIZE = 15;
/** Why a data request was refused before it was sent. */
export const TOKEN_EMPTY = "token is empty";
/** The header that carries the signed-in user's identity to the chat service. */
export const ACCESS_TOKEN_HEADER = "X-Access-Token";

export interface ChatDataClientOptions {
  /** The chat service base URL; the build setting by default. */
  baseUrl?: string;
  /**
   * The signed-in user's token at the moment of a call ("" when signed out). The access
   * store hands it in; a client never reads a store.
   */
  token?: () => string;
  /** The cache the session writes keep in step; the shared one by default. */
  queryClient?: QueryClient;
}

interface CallOptions {
  signal?: AbortSignal;
}

type Method = "GET" | "POST" | "DELETE";

/**
 * The signed-in user's sessions, messages and agents on the chat service. Everything is
 * best effort: failures are logged and swallowed, and without a token most calls do not
 * reach the network at all, so the front end carries on with its local state.
 */
export class ChatDataClient {
  readonly baseUrl: string;
  readonly queryClient: QueryClient;
  private readonly token: () => string;
  /** Per message: its last write to the service, which the next one waits for. */
  private readonly messageWrites = new Map<string, Promise<unknown>>();

  constructor(options: ChatDataClientOptions = {}) {
    this.baseUrl = options.baseUrl ?? buildSettings.chatBaseUrl;
    this.queryClient = options.queryClient ?? sharedQueryClient;
    this.token = options.token ?? (() => "");
  }

  /** Whether a token is held now: without one, reads are not made and writes stay local. */
  signedIn(): boolean {
    const token: unknown = this.token();
    return typeof token === "string" && token !== "";
  }

  async addSession(session: ChatSession): Promise<void> {
    if (await this.sessionWrite("addSession", "POST", "/saveChatSession", session)) {
      await this.changeCachedSessions((list) => [...list, session]);
    }
  }

  async updateSession(session: ChatSession): Promise<void> {
    if (await this.sessionWrite("updateSession", "POST", "/saveChatSession", session)) {
      await this.changeCachedSessions((list) => list.map((s) => (s.id === session.id ? session : s)));
    }
  }

  async deleteSession(id: string): Promise<void> {
    if (await this.sessionWrite("deleteSession", "DELETE", `/deleteChatSession/${segment(id)}`)) {
      await this.changeCachedSessions((list) => list.filter((s) => s.id !== id));
    }
  }

  /**
   * The service's sessions. Without a token no request is made and the outcome is
   * "unauthorized"; a failure is a failure, never an empty list.
   */
  getSessions(options: CallOptions = {}): Promise<Outcome<ChatSession[]>> {
    return this.listRead<ChatSession>("getSessions", "GET", "/getChatSessions", undefined, options);
  }

  /** A session's messages on the service; failures as for `getSessions`. */
  getMessages(sessionId: string, options: CallOptions = {}): Promise<Outcome<ChatMessage[]>> {
    return this.listRead<ChatMessage>("getMessages", "GET", `/getChatMessages/${segment(sessionId)}`, undefined, options);
  }

  getMessagesByPage(sessionId: string, page: number, pageSize = DEFAULT_PAGE_SIZE): Promise<Outcome<ChatMessage[]>> {
    return this.listRead<ChatMessage>("getMessagesByPage", "POST", "/getChatMessages/", { sessionId, page, pageSize }, {});
  }

  saveMessage(message: ChatMessage): Promise<ServiceEnvelope | undefined> {
    if (!this.signedIn()) return Promise.resolve(acceptedLocally());
    return this.inOrder(message.id, () => this.write("saveMessage", "POST", "/saveChatMessage", message));
  }

  /** The service removes a message under the agents' collection path, by the message id. */
  deleteMessage(message: Pick<ChatMessage, "id">): Promise<ServiceEnvelope | undefined> {
    if (!this.signedIn()) return Promise.resolve(acceptedLocally());
    return this.inOrder(message.id, () => this.write("deleteMessage", "DELETE", `/agents/${segment(message.id)}`));
  }

  saveAgent(agent: Agent): Promise<ServiceEnvelope | undefined> {
    if (!this.signedIn()) return Promise.resolve(acceptedLocally());
    return this.write("saveAgent", "POST", "/agents", agent);
  }

  deleteAgent(id: string): Promise<ServiceEnvelope | undefined> {
    if (!this.signedIn()) return Promise.resolve(acceptedLocally());
    return this.write("deleteAgent", "DELETE", `/deleteChatAssistant/${segment(id)}`);
  }

  /** The user's own agents; an empty list without a token or on a failure (logged). */
  async getPrivateAgents(options: CallOptions = {}): Promise<Agent[]> {
    if (!this.signedIn()) return [];
    const outcome = await this.listRead<Agent>("getPrivateAgents", "GET", "/agents", undefined, options, console.error);
    return outcome.ok ? outcome.value : [];
  }

  /** The published agents: a plain public read, with no identity and no time limit. */
  async getPublicAgents(options: CallOptions = {}): Promise<Agent[]> {
    try {
      const envelope = await fetchEnvelope(`${this.baseUrl}/public/agents`, { signal: options.signal });
      return listResult<Agent>(envelope);
    } catch (error) {
      logFailure("getPublicAgents", error, console.error);
      return [];
    }
  }

  // The writes of one message go out one after another. Sent side by side, a delete could
  // reach the service ahead of a save sent just before it, and the save would bring the
  // message back; two saves could land in the wrong order.
  private inOrder<T>(messageId: string, write: () => Promise<T>): Promise<T> {
    const next = (this.messageWrites.get(messageId) ?? Promise.resolve()).then(write, write);
    this.messageWrites.set(messageId, next);
    const forget = () => {
      if (this.messageWrites.get(messageId) === next) this.messageWrites.delete(messageId);
    };
    next.then(forget, forget);
    return next;
  }

  // The token is read at each call, so the header always carries the token of this moment.
  private async send(method: Method, path: string, data?: unknown, signal?: AbortSignal): Promise<ServiceEnvelope> {
    const token = this.signedIn() ? this.token() : "";
    if (token === "") throw new Error(TOKEN_EMPTY);
    return fetchEnvelope(this.baseUrl + DATA_PATH + path, {
      method,
      headers: { "Content-Type": "application/json", [ACCESS_TOKEN_HEADER]: token },
      body: data === undefined ? undefined : JSON.stringify(data),
      signal,
      timeoutMs: DATA_TIMEOUT_MS,
    });
  }

  private async write(operation: string, method: Method, url: string, data?: unknown) {
    try {
      return await this.send(method, url, data);
    } catch (error) {
      logFailure(operation, error);
      return undefined;
    }
  }

  /** True when the service answered; the envelope itself is not read. */
  private async sessionWrite(operation: string, method: Method, url: string, data?: unknown): Promise<boolean> {
    return (await this.write(operation, method, url, data)) !== undefined;
  }

  private async listRead<T>(
    operation: string,
    method: Method,
    url: string,
    data: unknown,
    options: CallOptions,
    log: (...args: unknown[]) => void = console.warn,
  ): Promise<Outcome<T[]>> {
    if (!this.signedIn()) return failed("unauthorized", TOKEN_EMPTY);
    try {
      const envelope = await this.send(method, url, data, options.signal);
      if (envelope.success === false) return failed("refused", "the service answered success false");
      return succeeded(listResult<T>(envelope));
    } catch (error) {
      const failure = failureOf(error);
      if (failure.kind !== "aborted") logFailure(operation, error, log);
      return failure;
    }
  }

  // The fetch in flight is cancelled first, so that its late answer cannot undo the change.
  private async changeCachedSessions(change: (list: ChatSession[]) => ChatSession[]) {
    await this.queryClient.cancelQueries({ queryKey: chatListKey() });
    this.queryClient.setQueryData<ChatSession[]>(chatListKey(), (list) => (list ? change(list) : list));
  }
}


function segment(id: string): string {
  return encodeURIComponent(id);
}

interface EnvelopeRequest {
  method?: Method;
  headers?: Record<string, string>;
  body?: string;
  /** The caller's cancel. */
  signal?: AbortSignal;
  /** Given up after this long, as a "TimeoutError". */
  timeoutMs?: number;
}

/**
 * One call: the envelope of a 2xx answer. A non-2xx status throws its failure; an answer
 * that is not a JSON object, an unreachable service, a cancel or the time limit throw
 * what `failureOf` reads.
 */
async function fetchEnvelope(url: string, request: EnvelopeRequest): Promise<ServiceEnvelope> {
  const { timeoutMs, signal, ...init } = request;
  const controller = new AbortController();
  const cancel = () => controller.abort(signal?.reason);
  if (signal?.aborted) cancel();
  signal?.addEventListener("abort", cancel);
  let timedOut = false;
  const timer =
    timeoutMs === undefined
      ? undefined
      : setTimeout(() => {
          timedOut = true;
          controller.abort();
        }, timeoutMs);
  try {
    const response = await fetch(url, { ...init, signal: controller.signal });
    if (!response.ok) throw failed(kindOfStatus(response.status), `HTTP ${response.status}`, response.status);
    const text = await response.text();
    let data: unknown = text;
    try {
      data = JSON.parse(text);
    } catch {
      // not JSON: the envelope check below says so
    }
    return asEnvelope(data);
  } catch (error) {
    throw timedOut ? new DOMException(`no answer within ${timeoutMs} ms`, "TimeoutError") : error;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", cancel);
  }
}

// Only the reason is logged: never the request, whose headers carry the token.
function logFailure(operation: string, error: unknown, log: (...args: unknown[]) => void = console.warn) {
  log(`[ChatData] ${operation} failed: ${describeFailure(error)}`);
}

export function describeFailure(error: unknown): string {
  if (isFailure(error)) return error.reason;
  if (error instanceof Error) return error.name === "TimeoutError" ? `timeout: ${error.message}` : error.message;
  return String(error);
}
