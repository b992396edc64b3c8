// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import Locale from "@/locales";
import { AccountClient } from "@/clients/account";
import { Account } from "@/stores/account";
import { ChatServiceFixture, setToken, type Answer } from "@/stores/chat-service.fixture";
import { useAccessStore } from "@/stores/access";
import { AccountItem } from "./account-item";
import { SettingsText } from "./texts";

const service = new ChatServiceFixture();
let client: Account;

beforeAll(() => service.start());
afterAll(() => service.stop());
beforeEach(() => {
  service.reset();
  client = new Account({ client: new AccountClient({ baseUrl: service.baseUrl }) });
  useAccessStore.getState().update((access) => {
    access.username = "ada";
    access.token = "tok-ada";
  });
  vi.spyOn(console, "warn").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const signedOutButtons = () => [screen.queryByRole("link", { name: Locale.Auth.Login }), screen.queryByRole("link", { name: Locale.Auth.Register })];
const logoutButton = () => screen.queryByRole("button", { name: Locale.Auth.Logout });

async function renderChecked(userInfo: Answer) {
  service.answer("GET /sys/user/getUserInfo", userInfo);
  render(<AccountItem client={client} />);
  await waitFor(() => expect(service.requests.some((r) => r.path === "/sys/user/getUserInfo")).toBe(true));
}

async function renderSignedIn() {
  await renderChecked({ body: { success: true, code: 200, result: { username: "ada" } } });
  await screen.findByText("ada");
}

describe("the account item's validity check", () => {
  it("shows the signed-out form until the service has answered", async () => {
    await renderChecked({ body: { success: true, code: 200 }, delayMs: 150 });
    expect(logoutButton()).toBeNull();
    expect(signedOutButtons().every(Boolean)).toBe(true);
    expect(await screen.findByRole("button", { name: Locale.Auth.Logout })).toBeTruthy();
  });

  it.each<[string, Answer]>([
    ["a code other than 200", { body: { success: false, code: 401, message: "token expired" } }],
    ["no code at all", { body: { success: true, result: { username: "ada" } } }],
    ["an answer that is not JSON", { status: 502, raw: "<html>bad gateway</html>" }],
  ])("offers login and register for %s, and keeps the stored token", async (_case, answer) => {
    await renderChecked(answer);
    // Give the answer time to land: the form must still be the signed-out one afterwards.
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(logoutButton()).toBeNull();
    const [login, register] = signedOutButtons();
    expect(login?.getAttribute("href")).toBe("/auth/login");
    expect(register?.getAttribute("href")).toBe("/auth/register");
    expect(useAccessStore.getState().token).toBe("tok-ada");
  });

  it("asks with the stored token", async () => {
    await renderSignedIn();
    const check = service.requests.find((r) => r.path === "/sys/user/getUserInfo");
    expect(check?.method).toBe("GET");
    expect(check?.headers["x-access-token"]).toBe("tok-ada");
  });

  it("shows the signed-out form when the stored token is empty, whatever the service says", async () => {
    setToken("");
    await renderChecked({ body: { success: true, code: 200 } });
    await act(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(logoutButton()).toBeNull();
  });
});

describe("logging out from the account item", () => {
  it("empties the token, keeps the user name and switches to login and register", async () => {
    service.answer("POST /sys/logout", { body: { success: true, result: true } });
    await renderSignedIn();
    fireEvent.click(logoutButton()!);
    await waitFor(() => expect(signedOutButtons().every(Boolean)).toBe(true));
    expect(useAccessStore.getState().token).toBe("");
    expect(useAccessStore.getState().username).toBe("ada");
    const logout = service.requests.find((r) => r.path === "/sys/logout");
    expect(logout?.method).toBe("POST");
    expect(logout?.headers["x-access-token"]).toBe("tok-ada");
  });

  it.each<[string, Answer]>([
    ["a refusal", { body: { success: false, code: 500 } }],
    ["a failed request", { status: 500, raw: "oops" }],
  ])("after %s leaves the user signed in with the token kept", async (_case, answer) => {
    service.answer("POST /sys/logout", answer);
    await renderSignedIn();
    const toasts = () => screen.queryAllByText(SettingsText.LogoutFailed).length;
    const toastsBefore = toasts();
    fireEvent.click(logoutButton()!);
    await waitFor(() => expect(service.requests.some((r) => r.path === "/sys/logout")).toBe(true));
    await waitFor(() => expect(logoutButton()?.hasAttribute("disabled")).toBe(false));
    expect(screen.getByText("ada")).toBeTruthy();
    expect(useAccessStore.getState().token).toBe("tok-ada");
    // Toasts of earlier cases may still be fading out: this one adds its own.
    await waitFor(() => expect(toasts()).toBe(toastsBefore + 1));
  });

  it("sends one logout for a double click", async () => {
    service.answer("POST /sys/logout", { body: { success: true }, delayMs: 100 });
    await renderSignedIn();
    const button = logoutButton()!;
    fireEvent.click(button);
    fireEvent.click(button);
    await waitFor(() => expect(signedOutButtons().every(Boolean)).toBe(true));
    expect(service.requests.filter((r) => r.path === "/sys/logout")).toHaveLength(1);
  });
});
