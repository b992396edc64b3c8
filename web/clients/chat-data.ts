import axios, { AxiosError, type AxiosInstance, type Method } from "axios";
import type { QueryClient } from "@tanstack/react-query";
import { buildSettings } from "@/lib/build-settings";
import type { Agent, ChatMessage, ChatSession } from "@/lib/records";
import { ACCESS_TOKEN_HEADER, currentToken, useAccessStore } from "@/stores/access";
import { acceptedLocally, asEnvelope, listResult, type ServiceEnvelope } from "./envelope";
import { chatListKey, queryClient as sharedQueryClient } from "./query-client";

export const DATA_PATH = "/api/chat/data";
export const DATA_TIMEOUT_MS = 5000;
export const DEFAULT_PAGE_SIZE = 15;
/** Why a data request was refused before it was sent. */
export const TOKEN_EMPTY = "token is empty";

export interface ChatDataClientOptions {
  /** The chat service base URL; the build setting by default. */
  baseUrl?: string;
  /** The cache the session writes keep in step; the shared one by default. */
  queryClient?: QueryClient;
}

interface CallOptions {
  signal?: AbortSignal;
}

/**
 * The signed-in user's sessions, messages and agents on the chat service. Everything is
 * best effort: failures are logged and swallowed, and without a token most calls do not
 * reach the network at all, so the front end carries on with its local state.
 */
export class ChatDataClient {
  readonly baseUrl: string;
  readonly queryClient: QueryClient;

  constructor(options: ChatDataClientOptions = {}) {
    this.baseUrl = options.baseUrl ?? buildSettings.chatBaseUrl;
    this.queryClient = options.queryClient ?? sharedQueryClient;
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

  getSessions(options: CallOptions = {}): Promise<ChatSession[]> {
    return this.listRead<ChatSession>("getSessions", "GET", "/getChatSessions", undefined, options);
  }

  getMessages(sessionId: string, options: CallOptions = {}): Promise<ChatMessage[]> {
    return this.listRead<ChatMessage>("getMessages", "GET", `/getChatMessages/${segment(sessionId)}`, undefined, options);
  }

  getMessagesByPage(sessionId: string, page: number, pageSize = DEFAULT_PAGE_SIZE): Promise<ChatMessage[]> {
    return this.listRead<ChatMessage>("getMessagesByPage", "POST", "/getChatMessages/", { sessionId, page, pageSize }, {});
  }

  saveMessage(message: ChatMessage): Promise<ServiceEnvelope | undefined> {
    if (!hasToken()) return Promise.resolve(acceptedLocally());
    return this.write("saveMessage", "POST", "/saveChatMessage", message);
  }

  /** The service removes a message under the agents' collection path, by the message id. */
  deleteMessage(message: Pick<ChatMessage, "id">): Promise<ServiceEnvelope | undefined> {
    if (!hasToken()) return Promise.resolve(acceptedLocally());
    return this.write("deleteMessage", "DELETE", `/agents/${segment(message.id)}`);
  }

  saveAgent(agent: Agent): Promise<ServiceEnvelope | undefined> {
    if (!hasToken()) return Promise.resolve(acceptedLocally());
    return this.write("saveAgent", "POST", "/agents", agent);
  }

  deleteAgent(id: string): Promise<ServiceEnvelope | undefined> {
    if (!hasToken()) return Promise.resolve(acceptedLocally());
    return this.write("deleteAgent", "DELETE", `/deleteChatAssistant/${segment(id)}`);
  }

  async getPrivateAgents(options: CallOptions = {}): Promise<Agent[]> {
    if (!hasToken()) return [];
    return this.listRead<Agent>("getPrivateAgents", "GET", "/agents", undefined, options, console.error);
  }

  /** The published agents: a plain public read, with no identity and no time limit. */
  async getPublicAgents(options: CallOptions = {}): Promise<Agent[]> {
    try {
      const response = await axios.get(`${this.baseUrl}/public/agents`, { signal: options.signal });
      return listResult<Agent>(asEnvelope(response.data));
    } catch (error) {
      logFailure("getPublicAgents", error, console.error);
      return [];
    }
  }

  // A fresh client per call, so the headers always carry the token of this moment.
  private http(): AxiosInstance {
    const client = axios.create({
      baseURL: this.baseUrl + DATA_PATH,
      timeout: DATA_TIMEOUT_MS,
      headers: { ...useAccessStore.getState().authHeader() },
    });
    client.interceptors.request.use((config) => {
      if (!config.headers.get(ACCESS_TOKEN_HEADER)) return Promise.reject(TOKEN_EMPTY);
      return config;
    });
    return client;
  }

  private async send(method: Method, url: string, data?: unknown, signal?: AbortSignal): Promise<ServiceEnvelope> {
    const response = await this.http().request({ method, url, data, signal });
    return asEnvelope(response.data);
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
  ): Promise<T[]> {
    try {
      return listResult<T>(await this.send(method, url, data, options.signal));
    } catch (error) {
      logFailure(operation, error, log);
      return [];
    }
  }

  // The fetch in flight is cancelled first, so that its late answer cannot undo the change.
  private async changeCachedSessions(change: (list: ChatSession[]) => ChatSession[]) {
    await this.queryClient.cancelQueries({ queryKey: chatListKey() });
    this.queryClient.setQueryData<ChatSession[]>(chatListKey(), (list) => (list ? change(list) : list));
  }
}

/** The client on the build's chat service and the shared cache. */
export const chatDataClient = new ChatDataClient();

function hasToken(): boolean {
  return currentToken() !== "";
}

function segment(id: string): string {
  return encodeURIComponent(id);
}

// Only the reason is logged: an axios error also carries the request's headers, token included.
function logFailure(operation: string, error: unknown, log: (...args: unknown[]) => void = console.warn) {
  log(`[ChatData] ${operation} failed: ${describeFailure(error)}`);
}

export function describeFailure(error: unknown): string {
  if (error instanceof AxiosError) {
    const status = error.response ? `HTTP ${error.response.status}` : (error.code ?? "network error");
    return `${status} ${error.message}`.trim();
  }
  if (error instanceof Error) return error.message;
  return String(error);
}
