// Page object of the settings screen ("/settings"): its controls by test id and role,
// the stored settings, and a user made on the chat service for the account item.
import { stored, waitForLayout } from "./shell.mjs";

export const SETTINGS_ROUTE = "/settings";

export async function openSettings(newPage, options = {}) {
  const page = await newPage({ ...options, path: SETTINGS_ROUTE });
  await waitForLayout(page);
  await page.getByTestId("settings").waitFor();
  return page;
}

export function settings(page) {
  return page.getByTestId("settings");
}

export async function appConfig(page) {
  return (await stored(page, "app-config"))?.state;
}

export async function accessControl(page) {
  return (await stored(page, "access-control"))?.state;
}

/** Waits until `check(state)` holds for the stored state of `key`; the state then. */
export async function waitForStored(page, key, check, description) {
  let last;
  const deadline = Date.now() + 5000;
  while (Date.now() < deadline) {
    last = (await stored(page, key))?.state;
    if (last && check(last)) return last;
    await page.waitForTimeout(50);
  }
  throw new Error(`${key} never got ${description}; last: ${JSON.stringify(last)}`);
}

export function themeButton(page) {
  return page.getByTestId("settings-theme").getByRole("button", { name: "切换主题" });
}

export async function chooseSettingsTheme(page, label) {
  await themeButton(page).click();
  await page.getByRole("menuitem", { name: label }).click();
}

export async function htmlClasses(page) {
  return page.evaluate(() => [...document.documentElement.classList]);
}

/** Registers a user on the chat service and logs in; its name and token. */
export async function makeUser(urls, name) {
  const credentials = { username: `${name}-${Date.now()}-${Math.floor(Math.random() * 1e6)}`, password: "correct horse" };
  const post = async (path, body) => {
    const response = await fetch(urls.chat + path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    return response.json();
  };
  const registered = await post("/sys/user/register", credentials);
  if (registered.success !== true) throw new Error(`registration refused: ${JSON.stringify(registered)}`);
  const login = await post("/sys/login", credentials);
  if (login.success !== true) throw new Error(`login refused: ${JSON.stringify(login)}`);
  return { username: credentials.username, token: login.result.token };
}

/** Local storage of a browser that has this user's login stored. */
export function signedInStorage({ username, token }) {
  return { "access-control": JSON.stringify({ state: { username, token }, version: 2 }) };
}
