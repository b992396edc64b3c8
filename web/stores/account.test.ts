// The account against the local chat service: real registration, password checks, tokens
// and stored sessions.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import type { QueryClient } from "@tanstack/react-query";
import { AccountClient } from "@/clients/account";
import { ChatDataClient } from "@/clients/chat-data";
import { noteMissingBinary, startLocalServices, type LocalServices } from "@/clients/chat/local-services.fixture";
import { chatMessagesKey, makeQueryClient } from "@/clients/query-client";
import { makeEmptySession, makeMessage } from "@/lib/records";
import Locale from "@/locales";
import { currentToken, useAccessStore } from "./access";
import { Account } from "./account";
import { closeMessageDb, setChatEnvironment, useChatStore } from "./chat";

const missing = noteMissingBinary();
let services: LocalServices;
let cache: QueryClient;
let data: ChatDataClient;
let account: Account;
const toast = vi.fn();
let restoreEnvironment: () => void;
let userCount = 0;

const access = () => useAccessStore.getState();
const chat = () => useChatStore.getState();
const newUser = () => ({ username: `user-${process.pid}-${++userCount}`, password: "correct horse" });

beforeAll(async () => {
  if (!missing) services = await startLocalServices();
}, 20_000);
afterAll(() => services?.stop());
beforeEach(() => {
  if (missing) return;
  cache = makeQueryClient();
  data = new ChatDataClient({ baseUrl: services.chatBaseUrl, queryClient: cache, token: currentToken });
  account = accountOn(services.chatBaseUrl);
  toast.mockReset();
  restoreEnvironment = setChatEnvironment({ data, showToast: toast });
  access().update((a) => {
    a.token = "";
    a.username = "";
  });
  chat().clearSessions();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(async () => {
  await closeMessageDb();
  restoreEnvironment?.();
  vi.restoreAllMocks();
});

const accountOn = (baseUrl: string, timeoutMs?: number) =>
  new Account({ client: new AccountClient({ baseUrl, timeoutMs }), data: () => data });

describe.skipIf(missing)("the account", () => {
  it("registers, then refuses the same name a second time without logging in", async () => {
    const user = newUser();
    expect((await account.register(user)).success).toBe(true);
    expect((await account.register(user)).success).toBe(false);
    expect(access().token).toBe("");
  });

  it("logs a new user in with one empty session and keeps the name and token", async () => {
    const user = newUser();
    await account.register(user);
    const answer = await account.login(user);
    expect(answer.success).toBe(true);
    expect(access().username).toBe(user.username);
    expect(access().token).toBe(answer.result?.token);
    expect(access().token).not.toBe("");
    expect(chat().sessions).toHaveLength(1);
    expect(chat().sessions[0]).toMatchObject({ topic: Locale.Store.DefaultTopic, messages: [] });
  });

  it("refuses a wrong password and changes nothing", async () => {
    const user = newUser();
    await account.register(user);
    const before = chat().sessions;
    const answer = await account.login({ ...user, password: "wrong password" });
    expect(answer.success).toBe(false);
    expect([access().token, access().username]).toEqual(["", ""]);
    expect(chat().sessions).toBe(before);
  });

  it("loads the service's sessions at login, the first one with its messages", async () => {
    const user = newUser();
    await account.register(user);
    await account.login(user);
    const older = { ...makeEmptySession(), topic: "older" };
    const newer = { ...makeEmptySession(), topic: "newer" };
    await data.addSession(older);
    await data.addSession(newer);
    for (const session of [older, newer]) {
      await data.saveMessage(makeMessage({ sessionId: session.id, content: `question in ${session.topic}` }));
    }
    expect((await account.logout()).success).toBe(true);

    await account.login(user);
    const sessions = chat().sessions;
    expect(sessions.map((s) => s.topic).sort()).toEqual(["newer", "older"]);
    // The first session's messages went to the message owner; the session records hold none.
    expect(sessions.map((s) => s.messages)).toEqual([[], []]);
    const first = cache.getQueryData<{ content: string }[]>(chatMessagesKey(sessions[0].id));
    expect(first?.map((m) => m.content)).toEqual([`question in ${sessions[0].topic}`]);
    expect(cache.getQueryData(chatMessagesKey(sessions[1].id))).toBeUndefined();
    expect(chat().currentSessionIndex).toBe(0);
  });

  it("logs out: the token goes, the sessions are reset and the name stays for the next login", async () => {
    const user = newUser();
    await account.register(user);
    await account.login(user);
    chat().newSession();
    expect(await account.isLoginValid()).toBe(true);

    expect((await account.logout()).success).toBe(true);
    expect(access().token).toBe("");
    expect(access().username).toBe(user.username);
    expect(chat().sessions).toHaveLength(1);
    expect(chat().sessions[0].topic).toBe(Locale.Store.DefaultTopic);
  });

  it("sees that a stored token the service no longer accepts is not a valid login", async () => {
    const user = newUser();
    await account.register(user);
    await account.login(user);
    const revoked = access().token;
    await account.logout();
    access().update((a) => void (a.token = revoked));

    expect(await account.isLoginValid()).toBe(false);
    expect(access().token).toBe(revoked);
    // Logging out with it fails and changes nothing.
    expect((await account.logout()).success).toBe(false);
    expect(access().token).toBe(revoked);
  });

  it("rejects an answer that is not JSON", async () => {
    const wrongPlace = accountOn(services.uiUrl);
    await expect(wrongPlace.login(newUser())).rejects.toThrow();
    expect(access().token).toBe("");
  });

  it("rejects when the service cannot be reached", async () => {
    const nowhere = accountOn("http://127.0.0.1:9/quorvel");
    await expect(nowhere.register(newUser())).rejects.toThrow();
    expect(await nowhere.isLoginValid()).toBe(false);
  });

  it("keeps the local sessions and says so when the sessions cannot be fetched after a login", async () => {
    const user = newUser();
    await account.register(user);
    chat().newSession();
    chat().updateCurrentSession((s) => void (s.topic = "kept locally"), false);
    const before = chat().sessions;
    // The login itself works; the data path of the service cannot be reached.
    data = new ChatDataClient({ baseUrl: "http://127.0.0.1:9/quorvel", queryClient: cache, token: currentToken });

    expect((await account.login(user)).success).toBe(true);
    expect(access().token).not.toBe("");
    expect(chat().sessions).toBe(before);
    expect(toast).toHaveBeenCalledWith(Locale.Sync.SessionsNotLoaded);
  });
});

describe("an account service that never answers", () => {
  it("gives up after the timeout instead of holding the form", async () => {
    const hung = createServer(() => {});
    await new Promise<void>((resolve) => hung.listen(0, "127.0.0.1", resolve));
    try {
      const { port } = hung.address() as AddressInfo;
      const slow = new Account({ client: new AccountClient({ baseUrl: `http://127.0.0.1:${port}`, timeoutMs: 200 }) });
      const started = Date.now();
      await expect(slow.login({ username: "a", password: "b" })).rejects.toThrow();
      expect(Date.now() - started).toBeLessThan(5000);
    } finally {
      hung.closeAllConnections();
      hung.close();
    }
  });
});
