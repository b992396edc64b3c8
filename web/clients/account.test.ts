// The account against the local chat service: real registration, password checks, tokens
// and stored sessions.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { QueryClient } from "@tanstack/react-query";
import { makeEmptySession, makeMessage } from "@/lib/records";
import Locale from "@/locales";
import { useAccessStore } from "@/stores/access";
import { setChatEnvironment, useChatStore } from "@/stores/chat";
import { AccountClient } from "./account";
import { ChatDataClient } from "./chat-data";
import { noteMissingBinary, startLocalServices, type LocalServices } from "./chat/local-services.fixture";
import { chatMessagesKey, makeQueryClient } from "./query-client";

const missing = noteMissingBinary();
let services: LocalServices;
let cache: QueryClient;
let data: ChatDataClient;
let account: AccountClient;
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
  data = new ChatDataClient({ baseUrl: services.chatBaseUrl, queryClient: cache });
  account = new AccountClient({ baseUrl: services.chatBaseUrl, data });
  restoreEnvironment = setChatEnvironment({ data });
  access().update((a) => {
    a.token = "";
    a.username = "";
  });
  chat().clearSessions();
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  restoreEnvironment?.();
  vi.restoreAllMocks();
});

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
    expect(sessions[0].messages.map((m) => m.content)).toEqual([`question in ${sessions[0].topic}`]);
    expect(sessions[1].messages).toEqual([]);
    expect(cache.getQueryData(chatMessagesKey(sessions[0].id))).toEqual(sessions[0].messages);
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
    const wrongPlace = new AccountClient({ baseUrl: services.uiUrl, data });
    await expect(wrongPlace.login(newUser())).rejects.toThrow();
    expect(access().token).toBe("");
  });

  it("rejects when the service cannot be reached", async () => {
    const nowhere = new AccountClient({ baseUrl: "http://127.0.0.1:9/quorvel", data });
    await expect(nowhere.register(newUser())).rejects.toThrow();
    expect(await nowhere.isLoginValid()).toBe(false);
  });
});
