import assert from "node:assert/strict";
import { test as register } from "../lib/harness.mjs";
import { authForm, saveSessionsOnService, storedMessageTexts, storedSessions, submitCredentials, waitForToken } from "../pages/auth.mjs";
import { openSettings } from "../pages/settings.mjs";

// Password hashing on the service is deliberately slow, and this walk logs in twice.
const test = (name, fn) => register(name, fn, { timeout: 120_000 });

test("register, see the service's sessions after logging in again, log out", async ({ newPage, urls }) => {
  const user = { username: `e2e-account-${Date.now()}`, password: "correct horse" };
  const page = await openSettings(newPage);
  const account = page.getByTestId("settings-account");

  // Register from the settings page: the new user is logged in and returned there.
  await account.getByRole("link", { name: "注册" }).click();
  await page.waitForURL((url) => url.pathname === "/auth/register");
  await submitCredentials(page, "register", user);
  const first = await waitForToken(page, (token) => token !== "", "set");
  await page.waitForURL((url) => url.pathname === "/settings");
  assert.equal(first.username, user.username);
  await account.getByTestId("settings-username").waitFor();
  const fresh = await storedSessions(page);
  assert.equal(fresh.length, 1);
  assert.equal(fresh[0].topic, "新的聊天");

  // The service gets two conversations; logging out resets the local ones and keeps the name.
  await saveSessionsOnService(urls, first.token, ["older", "newer"]);
  await account.getByRole("button", { name: "登出" }).click();
  const out = await waitForToken(page, (token) => token === "", "empty");
  assert.equal(out.username, user.username);
  await account.getByRole("link", { name: "登录" }).waitFor();

  // The login form remembers the name; a wrong password changes nothing.
  await account.getByRole("link", { name: "登录" }).click();
  await page.waitForURL((url) => url.pathname === "/auth/login");
  const form = authForm(page, "login");
  assert.equal(await form.getByPlaceholder("用户名").inputValue(), user.username);
  assert.ok(await form.getByRole("button", { name: "稍后再说" }).isVisible());
  await submitCredentials(page, "login", { password: "wrong password" });
  await page.waitForResponse((response) => response.url().endsWith("/sys/login"));
  await page.waitForTimeout(300);
  assert.equal(new URL(page.url()).pathname, "/auth/login");
  assert.equal(await form.getByPlaceholder("用户名").inputValue(), user.username);

  // The right one logs in, loads the service's sessions and returns to the settings.
  await submitCredentials(page, "login", { password: user.password });
  await waitForToken(page, (token) => token !== "", "set again");
  await page.waitForURL((url) => url.pathname === "/settings");
  const sessions = await storedSessions(page);
  assert.deepEqual(sessions.map((s) => s.topic), ["newer", "older"]);
  // Message bodies live in the message database; the session list keeps none.
  await waitForMessages(page, sessions[0].id, ["question about newer"]);
  assert.deepEqual(await storedMessageTexts(page, sessions[1].id), []);
  assert.deepEqual(sessions[0].messages, []);
  await account.getByTestId("settings-username").waitFor();

  await account.getByRole("button", { name: "登出" }).click();
  await waitForToken(page, (token) => token === "", "empty again");
  const afterLogout = await storedSessions(page);
  assert.equal(afterLogout.length, 1);
  assert.equal(afterLogout[0].topic, "新的聊天");
});

test("a name the service refuses keeps the register page as it was", async ({ newPage, urls }) => {
  const taken = `e2e-taken-${Date.now()}`;
  const registered = await fetch(`${urls.chat}/sys/user/register`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ username: taken, password: "correct horse" }),
  });
  assert.equal((await registered.json()).success, true);

  const page = await newPage({ path: "/auth/register" });
  await submitCredentials(page, "register", { username: taken, password: "another one" });
  const answer = await page.waitForResponse((response) => response.url().endsWith("/sys/user/register"));
  assert.equal((await answer.json()).success, false);
  await page.waitForTimeout(300);
  assert.equal(new URL(page.url()).pathname, "/auth/register");
  assert.equal(await authForm(page, "register").getByPlaceholder("用户名").inputValue(), taken);
  assert.equal((await storedSessions(page)).length <= 1, true);
  const access = JSON.parse((await page.evaluate(() => localStorage.getItem("access-control"))) ?? "{}");
  assert.equal(access.state?.token ?? "", "");
});

async function waitForMessages(page, sessionId, expected) {
  const deadline = Date.now() + 10_000;
  let texts = [];
  while (Date.now() < deadline) {
    texts = await storedMessageTexts(page, sessionId);
    if (texts.length >= expected.length) break;
    await page.waitForTimeout(100);
  }
  assert.deepEqual(texts, expected);
}
