import { buildSettings } from "@/lib/build-settings";
import { ACCESS_TOKEN_HEADER, DATA_TIMEOUT_MS } from "./chat-data";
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
  /** How long a request may take; the data client's 5,000 ms by default. */
  timeoutMs?: number;
}

/**
 * The account requests: registration, login, logout and the user info. A network failure,
 * a timeout or an answer that is not JSON rejects; a refusal is an answer with `success`
 * false. The token is an argument: what a login changes in the stores is the account
 * store's business.
 */
export class AccountClient {
  private readonly baseUrl: string;
  private readonly timeoutMs: number;

  constructor(options: AccountClientOptions = {}) {
    this.baseUrl = (options.baseUrl ?? buildSettings.chatBaseUrl).replace(/\/+$/, "");
    this.timeoutMs = options.timeoutMs ?? DATA_TIMEOUT_MS;
  }

  register(credentials: Credentials): Promise<ServiceEnvelope> {
    return this.request("POST", "/sys/user/register", credentials);
  }

  login(credentials: Credentials): Promise<LoginAnswer> {
    return this.request("POST", "/sys/login", credentials) as Promise<LoginAnswer>;
  }

  getUserInfo(token: string): Promise<ServiceEnvelope> {
    return this.request("GET", "/sys/user/getUserInfo", undefined, token);
  }

  logout(token: string): Promise<ServiceEnvelope> {
    return this.request("POST", "/sys/logout", undefined, token);
  }

  private async request(method: "GET" | "POST", path: string, body: unknown, token?: string) {
    const headers: Record<string, string> = { "Content-Type": "application/json" };
    if (token !== undefined) headers[ACCESS_TOKEN_HEADER] = token;
    const response = await fetch(this.baseUrl + path, {
      method,
      headers,
      body: body === undefined ? undefined : JSON.stringify(body),
      // A service that never answers must not hold the form: the request gives up.
      signal: AbortSignal.timeout(this.timeoutMs),
    });
    const answer: unknown = await response.json();
    if (typeof answer !== "object" || answer === null || Array.isArray(answer)) {
      throw new Error(`the account service answered HTTP ${response.status} without a JSON object`);
    }
    return answer as ServiceEnvelope;
  }
}
