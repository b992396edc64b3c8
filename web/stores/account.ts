// Signing in and out as the stores see it: the account client makes the requests; this
// keeps the name and token in the access store and puts the service's sessions in place.
import Locale from "@/locales";
import { AccountClient, VALID_LOGIN_CODE, type Credentials, type LoginAnswer } from "@/clients/account";
import type { ServiceEnvelope } from "@/clients/envelope";
import type { ChatDataClient } from "@/clients/chat-data";
import { currentToken, useAccessStore } from "./access";
import { chatEnvironment } from "./chat/environment";
import { useChatStore } from "./chat/store";
import { adoptServiceMessages } from "./chat/messages";

export type { Credentials, LoginAnswer } from "@/clients/account";

export interface AccountOptions {
  client?: AccountClient;
  /** The data client that fetches the sessions after a login; the chat environment's by default. */
  data?: () => ChatDataClient;
}

/** What the login, register and settings screens call. */
export class Account {
  private readonly client: AccountClient;
  private readonly data: () => ChatDataClient;

  constructor(options: AccountOptions = {}) {
    this.client = options.client ?? new AccountClient();
    this.data = options.data ?? (() => chatEnvironment().data);
  }

  register(credentials: Credentials): Promise<ServiceEnvelope> {
    return this.client.register(credentials);
  }

  /**
   * Logs in; on success the name and token are kept and the service's sessions replace the
   * local ones, the first with its messages. When the sessions cannot be fetched, the local
   * sessions stay and the user is told.
   */
  async login(credentials: Credentials): Promise<LoginAnswer> {
    const answer = await this.client.login(credentials);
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
    return this.client.getUserInfo(currentToken());
  }

  /** Logs out; on success the token is emptied and the sessions cleared, the user name stays. */
  async logout(): Promise<ServiceEnvelope> {
    const answer = await this.client.logout(currentToken());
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
      console.warn("[Account] the login could not be checked", error instanceof Error ? error.name : error);
      return false;
    }
  }

  private async loadSessions() {
    const data = this.data();
    const sessions = await data.getSessions();
    if (!sessions.ok) {
      // An empty list here would replace every local conversation with one empty one.
      console.warn(`[Account] the sessions could not be loaded (${sessions.kind}); the local ones stay`);
      chatEnvironment().showToast(Locale.Sync.SessionsNotLoaded);
      return;
    }
    const list = sessions.value.slice();
    const first = list[0];
    if (first) {
      const messages = await data.getMessages(first.id);
      if (messages.ok) {
        list[0] = { ...first, messages: messages.value };
      } else {
        console.warn(`[Account] the messages of the first session could not be loaded (${messages.kind})`);
      }
    }
    useChatStore.getState().initSessions(list);
    await adoptServiceMessages(list);
  }
}

/** The account on the build's chat service. */
export const accountClient = new Account();
