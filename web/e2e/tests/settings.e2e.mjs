import assert from "node:assert/strict";
import { test as register } from "../lib/harness.mjs";
import { stored, storedText } from "../pages/shell.mjs";
import {
  accessControl,
  appConfig,
  chooseSettingsTheme,
  htmlClasses,
  makeUser,
  openSettings,
  settings,
  signedInStorage,
  themeButton,
  waitForStored,
} from "../pages/settings.mjs";

// Each test loads the page once or twice; on a busy shared machine that alone can take
// most of the runner's default 30 s.
const test = (name, fn) => register(name, fn, { timeout: 120_000 });

/** Asserts that `texts` appear in the page's text in this order. */
function assertInOrder(text, texts) {
  let from = 0;
  for (const expected of texts) {
    const at = text.indexOf(expected, from);
    assert.ok(at >= 0, `"${expected}" appears after position ${from} in:\n${text}`);
    from = at + expected.length;
  }
}

const TEXTS = {
  cn: [
    "设置",
    "用户", "登录", "注册",
    "头像",
    "发送键",
    "主题",
    "字体大小", "聊天内容的字体大小",
    "自动生成标题", "根据对话内容生成合适的标题",
    "预览气泡", "在预览气泡中预览 Markdown 内容",
    "收藏的会话", "显示收藏的会话列表",
    "我的助理", "显示自定义的助理列表，可添加自定义助理",
    "我的知识库", "显示自定义的知识库列表，可添加文档自定义知识库",
  ],
  en: [
    "Settings",
    "User", "Log in", "Register",
    "Avatar",
    "Send Key",
    "Theme",
    "Font Size", "Font size of the chat content",
    "Auto Generate Title", "Generate a suitable title from the conversation",
    "Send Preview Bubble", "Preview Markdown in a bubble",
    "Saved Conversations", "Show the list of saved conversations",
    "My Agents", "Show your own agents and add new ones",
    "My Knowledge Bases", "Show your knowledge bases and add documents to them",
  ],
};

for (const [lang, texts] of Object.entries(TEXTS)) {
  test(`the items stand in order with their texts (lang ${lang})`, async ({ newPage }) => {
    const page = await openSettings(newPage, { storage: { lang } });
    assertInOrder(await settings(page).innerText(), texts);
    if (lang === "en") assert.doesNotMatch(await settings(page).innerText(), /[\u4e00-\u9fff]/, "no Chinese text left");
  });
}

test("font size 18 is stored as a whole number at once and kept after a reload", async ({ newPage }) => {
  const page = await openSettings(newPage);
  const choice = page.getByTestId("settings-font-size");
  assert.deepEqual(await choice.locator("option:not([hidden])").allInnerTexts(), ["12px", "14px", "18px", "20px", "24px", "28px", "32px"]);
  assert.equal(await choice.inputValue(), "14");
  await choice.selectOption({ label: "18px" });
  const config = await waitForStored(page, "app-config", (s) => s.fontSize !== 14, "a new font size");
  assert.equal(config.fontSize, 18);
  await page.reload();
  await page.getByTestId("settings").waitFor();
  assert.equal(await page.getByTestId("settings-font-size").inputValue(), "18");
});

test("font size 18 changes the chat message text at once, without a reload", async ({ newPage }) => {
  const page = await newPage({ path: "/chat" });
  const body = page.getByTestId("message-body").first();
  const fontSize = () => body.evaluate((element) => getComputedStyle(element).fontSize);
  await body.waitFor();
  assert.equal(await fontSize(), "14px");
  // A mark on the window survives client-side navigation only, not a reload.
  await page.evaluate(() => (window.__settingsMark = true));

  await page.getByTestId("header").getByRole("link", { name: "设置" }).click();
  await page.getByTestId("settings-font-size").selectOption("18");
  await page.goBack();
  await body.waitFor();
  assert.equal(await fontSize(), "18px");
  assert.equal(await page.evaluate(() => window.__settingsMark), true, "the page was not reloaded");
});

test('send key "Shift + Enter" is stored as submitKey', async ({ newPage }) => {
  const page = await openSettings(newPage);
  const choice = page.getByTestId("settings-send-key");
  assert.deepEqual(await choice.locator("option:not([hidden])").allInnerTexts(), [
    "Enter",
    "Ctrl + Enter",
    "Shift + Enter",
    "Alt + Enter",
    "Meta + Enter",
  ]);
  assert.equal(await choice.inputValue(), "Enter");
  await choice.selectOption("Shift + Enter");
  const config = await waitForStored(page, "app-config", (s) => s.submitKey !== "Enter", "a new send key");
  assert.equal(config.submitKey, "Shift + Enter");
});

test("a stored send key or font size that is not on offer shows the placeholder", async ({ newPage }) => {
  const corrupt = { state: { submitKey: "Space", fontSize: 16 }, version: 3.8 };
  const page = await openSettings(newPage, { storage: { "app-config": JSON.stringify(corrupt) } });
  assert.equal(await page.getByTestId("settings-send-key").inputValue(), "");
  assert.equal(await page.getByTestId("settings-send-key").evaluate((s) => s.selectedOptions[0].text), "选择快捷键");
  assert.equal(await page.getByTestId("settings-font-size").evaluate((s) => s.selectedOptions[0].text), "选择字体大小");
});

test('theme "系统" is stored as auto and follows the system at once', async ({ newPage }) => {
  const page = await openSettings(newPage);
  await page.emulateMedia({ colorScheme: "dark" });
  await chooseSettingsTheme(page, "明亮");
  assert.equal((await appConfig(page)).theme, "light");
  await page.waitForFunction(() => document.documentElement.classList.contains("light"));

  await chooseSettingsTheme(page, "系统");
  assert.equal((await appConfig(page)).theme, "auto");
  assert.equal(await storedText(page, "theme"), "system");
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  assert.ok(!(await page.evaluate(() => document.body.classList.contains("light"))), "auto leaves no class on the body");

  await page.emulateMedia({ colorScheme: "light" });
  await page.waitForFunction(() => document.documentElement.classList.contains("light"));
  assert.ok(!(await htmlClasses(page)).includes("dark"));

  await chooseSettingsTheme(page, "黑暗");
  assert.equal((await appConfig(page)).theme, "dark");
  await page.waitForFunction(() => document.documentElement.classList.contains("dark"));
  assert.ok(await page.evaluate(() => document.body.classList.contains("dark")));
});

test("the two switches turn their settings off and on", async ({ newPage }) => {
  const page = await openSettings(newPage);
  for (const [testId, field] of [
    ["settings-auto-title", "enableAutoGenerateTitle"],
    ["settings-preview-bubble", "sendPreviewBubble"],
  ]) {
    const control = page.getByTestId(testId);
    assert.equal(await control.getAttribute("aria-checked"), "true", `${field} starts on`);
    await control.click();
    assert.equal((await waitForStored(page, "app-config", (s) => s[field] === false, `${field} off`))[field], false);
    assert.equal(await control.getAttribute("aria-checked"), "false");
    await control.press("Space");
    await waitForStored(page, "app-config", (s) => s[field] === true, `${field} on again by keyboard`);
    assert.equal(await control.getAttribute("aria-checked"), "true");
  }
});

test("choosing an emoji stores its code as the avatar and closes the picker", async ({ newPage }) => {
  const page = await openSettings(newPage);
  const button = page.getByTestId("settings-avatar-button");
  assert.equal(await button.getAttribute("data-avatar"), "1f603");
  await button.click();
  // 😍, among the smileys the picker opens with.
  const unified = "1f60d";
  const emoji = page.locator(`button[data-epr-part="emoji"][data-epr-unified="${unified}"]`).first();
  // The pictures come with the app: the picked one is a real 64 px picture.
  const picture = emoji.locator("img");
  await page.waitForFunction((img) => img.complete && img.naturalWidth === 64, await picture.elementHandle());
  assert.equal(new URL(await picture.getAttribute("src"), page.url()).pathname, `/emoji/64/${unified}.png`);
  await emoji.click();
  const config = await waitForStored(page, "app-config", (s) => s.avatar !== "1f603", "a new avatar");
  assert.equal(config.avatar, unified);
  await page.locator(".EmojiPickerReact").waitFor({ state: "detached" });
  assert.equal(await button.getAttribute("data-avatar"), unified);

  // A second click opens it again, a third on the same spot closes it without a choice.
  await button.click();
  await page.locator(".EmojiPickerReact").waitFor();
  const box = await button.boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  await page.locator(".EmojiPickerReact").waitFor({ state: "detached" });
  assert.equal((await appConfig(page)).avatar, unified);

  // Escape closes an open picker and stays on the page.
  await button.click();
  await page.locator(".EmojiPickerReact").waitFor();
  await page.keyboard.press("Escape");
  await page.locator(".EmojiPickerReact").waitFor({ state: "detached" });
  assert.equal(new URL(page.url()).pathname, "/settings");
});

test("the arrow links go to saved chats, own agents and knowledge bases", async ({ newPage }) => {
  const page = await openSettings(newPage);
  // Signed out, the knowledge page hands over to the login page (replacing itself in the
  // history), so either address shows the link worked and Back still returns to the settings.
  for (const [testId, paths] of [
    ["settings-link-saved", ["/share/save"]],
    ["settings-link-agents", ["/agent/custom"]],
    ["settings-link-knowledge", ["/knowledge", "/auth/login"]],
  ]) {
    assert.equal(await page.getByTestId(testId).getAttribute("href"), paths[0]);
    await page.getByTestId(testId).click();
    await page.waitForURL((url) => paths.includes(url.pathname));
    await page.goBack();
    await page.getByTestId("settings").waitFor();
  }
});

test("Escape goes home, after it has closed an open menu", async ({ newPage }) => {
  const page = await openSettings(newPage);
  await themeButton(page).click();
  await page.getByRole("menu").waitFor();
  await page.keyboard.press("Escape");
  await page.getByRole("menu").waitFor({ state: "detached" });
  assert.equal(new URL(page.url()).pathname, "/settings", "the first Escape only closed the menu");
  await page.keyboard.press("Escape");
  await page.waitForURL((url) => url.pathname === "/");
});

test("opening the settings in the desktop build turns on useCustomConfig", async ({ newPage }) => {
  const page = await openSettings(newPage);
  const access = await waitForStored(page, "access-control", (s) => s.useCustomConfig === true, "useCustomConfig");
  assert.equal(access.useCustomConfig, true);
});

test("a signed-in user sees the name; logging out empties the token and keeps the name", async ({ newPage, urls }) => {
  const user = await makeUser(urls, "settings");
  const page = await openSettings(newPage, { storage: signedInStorage(user) });
  const account = page.getByTestId("settings-account");
  await account.getByTestId("settings-username").waitFor();
  assert.equal(await account.getByTestId("settings-username").innerText(), user.username);
  assert.equal(await account.getByRole("link", { name: "登录" }).count(), 0);

  await account.getByRole("button", { name: "登出" }).click();
  await account.getByRole("link", { name: "登录" }).waitFor();
  assert.equal(await account.getByRole("link", { name: "注册" }).count(), 1);
  const access = await accessControl(page);
  assert.equal(access.token, "");
  assert.equal(access.username, user.username);

  // The service has dropped the token too.
  const info = await fetch(`${urls.chat}/sys/user/getUserInfo`, { headers: { "X-Access-Token": user.token } });
  assert.notEqual((await info.json()).code, 200);
});

test("a token the service no longer accepts shows login and register, and stays stored", async ({ newPage, baseUrl }) => {
  const revoked = { username: "ghost", token: "revoked-or-made-up-token" };
  const page = await newPage({ storage: signedInStorage(revoked) });
  const checked = page.waitForResponse((response) => response.url().includes("/sys/user/getUserInfo"));
  await page.goto(baseUrl + "/settings");
  assert.notEqual((await (await checked).json()).code, 200);
  const account = page.getByTestId("settings-account");
  await account.getByRole("link", { name: "登录" }).waitFor();
  // Let the answer's render land before looking for the logout button.
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  assert.equal(await account.getByRole("button", { name: "登出" }).count(), 0);
  await account.getByRole("link", { name: "登录" }).click();
  await page.waitForURL((url) => url.pathname === "/auth/login");
  assert.equal((await stored(page, "access-control")).state.token, revoked.token);
});
