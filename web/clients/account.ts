import { buildSettings } from "@/lib/build-settings";
import type { ChatSession } from "@/lib/records";
import { useAccessStore } from "@/stores/access";
import { useChatStore } from "@/stores/chat";
import { chatDataClient, type ChatDataClient } from "./chat-data";
import { chatMessagesKey } from "./query-client";
import type { ServiceEnvelope } from "./envelope";

export interface Credentials {
  username: string;
  password: string;
}

/** The answer to a login: on success, `result.token` is the access token. */
export type LoginAnswer = ServiceEnvelope<{ token?: string } | null | undefined>;

/** The user-info answer's `code` of a token the service still accepts. */
export const VALID_LOGIN_CODE = 200;

export interface AccountClientOptions {
  /** The chat service base URL; the build setting by default. */
  baseUrl?: string;
  /** Fetches the sessions after a login; the shared client by default. */
  data?: ChatDataClient;
}

/**
 * Registration, login, logout and the check whether the stored login still holds. A
 * network failure or an answer that is not JSON rejects; a refusal is an answer with
 * `success` false, and no message of the service is shown.
 */
export class AccountClient {
  private readonly baseUrl: string;
  private readonly data: ChatDataClient;

  constructor(options: AccountClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? buildSettings.chatBaseUrl).replace(/\/+$/, "");
    this.data = options.data ?? chatDataClient;
  }

  register(credentials: Credentials): Promise<ServiceEnvelope> {
    return this.request("POST", "/sys/user/register", credentials, false);
  }

  /**
   * Logs in; on success the name and token are kept and the local sessions are replaced by
   * the service's, the first one with its messages.
   */
  async login(credentials: Credentials): Promise<LoginAnswer> {
    const answer = (await this.request("POST", "/sys/login", credentials, false)) as LoginAnswer;
    if (answer.success !== true) return answer;
    const token = answer.result?.token;
    if (typeof token !== "string" || token === "") {
      throw new Error("the login was accepted but the answer holds no token");
    }
    useAccessStore.getState().update((access) => {
      access.username = credentials.username;
      access.token = token;
    });
    await this.loadSessions();
    return answer;
  }

  getUserInfo(): Promise<ServiceEnvelope> {
    return this.request("GET", "/sys/user/getUserInfo", undefined, true);
  }

  /** Logs out; on success the token is emptied and the sessions cleared, the user name stays. */
  async logout(): Promise<ServiceEnvelope> {
    const answer = await this.request("POST", "/sys/logout", undefined, true);
    if (answer.success === true) {
      useAccessStore.getState().update((access) => {
        access.token = "";
      });
      useChatStore.getState().clearSessions();
    }
    return answer;
  }

  /** Whether the stored login is still accepted; any failure counts as no. */
  async isLoginValid(): Promise<boolean> {
    try {
      return (await this.getUserInfo()).code === VALID_LOGIN_CODE;
    } catch (error) {
      console.warn("[Account] the login could not be checked", error);
      return false;
    }
  }

  private async loadSessions() {
    const sessions: ChatSession[] = await this.data.getSessions();
    const first = sessions[0];
    if (first) {
      const messages = await this.data.getMessages(first.id);
      sessions[0] = { ...first, messages };
      // The chat screen reads a session's messages from the cache; these are already here.
      this.data.queryClient.setQueryData(chatMessagesKey(first.id), messages);
    }
    useChatStore.getState().initSessions(sessions);
  }

  private async request(method: "GET" | "POST", path: string, body: unknown, withIdentity: boolean) {
    const headers: Record<string, string> = withIdentity
      ? { ...useAccessStore.getState().authHeader() }
      : { "Content-Type": "application/json" };
    const response = await fetch(this.baseUrl + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer: unknown = await response.json();
    if (typeof answer !== "object" || answer === null || Array.isArray(answer)) {
      throw new Error(`the account service answered HTTP ${response.status} without a JSON object`);
    }
    return answer as ServiceEnvelope;
  }
}

/** The account client on the build's chat service. */
export const accountClient = new AccountClient();
