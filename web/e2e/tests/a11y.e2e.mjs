// Every exported screen, and the dialogs the screens open, in both themes, signed in and
// signed out, against axe-core's WCAG 2.1 A and AA rules: no serious or critical finding.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { THEMES, axeFindings, describeFindings, themeStorage } from "../pages/a11y.mjs";
import { chatStoreStorage, makeMessages, makeSession, messages, openChat, send, waitForReply } from "../pages/chat.mjs";
import { openGallery } from "../pages/paint.mjs";
import { makeUser, signedInStorage } from "../pages/settings.mjs";
import { waitForLayout } from "../pages/shell.mjs";

const ROUTES = [
  "/",
  "/chat",
  "/chat/new-chat",
  "/agent",
  "/agent/work",
  "/agent/custom",
  "/agent/detail/0bPj3YPu",
  "/admin/agent",
  "/share",
  "/share/save",
  "/share/chat",
  "/knowledge",
  "/generate",
  "/paint",
  "/settings",
  "/auth/login",
  "/auth/register",
  "/help",
  "/help/chat",
  "/help/paint/style",
  "/demo/asr",
  "/demo/tts",
  "/demo/tts/basic",
];

// Each opens a dialog on a screen already shown and waits until it is there.
const DIALOGS = [
  {
    name: "the quick search palette",
    path: "/chat",
    open: async (page) => {
      await page.getByTestId("chat-view").waitFor();
      await page.keyboard.press("Control+k");
      await page.getByRole("dialog").waitFor();
    },
  },
  {
    name: "the exporter",
    path: "/chat",
    storage: chatStoreStorage([makeSession({ topic: "导出", messages: makeMessages(4) })]),
    open: async (page) => {
      await page.getByRole("button", { name: "导出聊天记录" }).click();
      await page.getByTestId("exporter").waitFor();
    },
  },
  {
    name: "the tag dialog",
    path: "/generate",
    open: async (page) => {
      await page.getByRole("button", { name: "通过标签选择" }).click();
      await page.getByTestId("tag-dialog").waitFor();
    },
  },
  {
    name: "the painting settings",
    path: "/generate",
    open: async (page) => {
      await page.getByTestId("generate").getByRole("button", { name: "设置", exact: true }).click();
      await page.getByRole("dialog").waitFor();
    },
  },
  {
    name: "the gallery",
    path: "/paint",
    open: async (page) => {
      await page.getByTestId("editor-header").waitFor();
      await openGallery(page);
    },
  },
  {
    name: "the editor's settings panel",
    path: "/paint",
    open: async (page) => {
      await page.getByTestId("editor-header").waitFor();
      const opener = page.getByRole("button", { name: "打开设置" });
      if (await opener.isVisible().catch(() => false)) await opener.click();
      await page.getByTestId("editor-settings").waitFor();
    },
  },
];

/** Lets the page's first requests settle so lists and avatars are drawn before measuring. */
async function settle(page) {
  await waitForLayout(page);
  await page.waitForLoadState("networkidle", { timeout: 5000 }).catch(() => undefined);
}

async function check(page, where) {
  const findings = await axeFindings(page);
  return findings.length === 0 ? [] : [`${where}:\n${describeFindings(findings)}`];
}

for (const route of ROUTES) {
  test(`${route} has no serious accessibility finding in either theme, signed in or out`, async ({ newPage, urls }) => {
    const user = await makeUser(urls, "a11y");
    const failures = [];
    for (const theme of THEMES) {
      for (const signedIn of [false, true]) {
        const storage = { ...themeStorage(theme), ...(signedIn ? signedInStorage(user) : {}) };
        const page = await newPage({ width: 1280, height: 800, storage, path: route });
        await settle(page);
        failures.push(...(await check(page, `${route} ${theme} ${signedIn ? "signed in" : "signed out"}`)));
        await page.close();
      }
    }
    assert.deepEqual(failures, [], failures.join("\n\n"));
  }, { timeout: 240_000 });
}

for (const dialog of DIALOGS) {
  test(`${dialog.name} has no serious accessibility finding in either theme`, async ({ newPage, urls }) => {
    const user = await makeUser(urls, "a11y");
    const failures = [];
    for (const theme of THEMES) {
      const storage = { ...themeStorage(theme), ...signedInStorage(user), ...(dialog.storage ?? {}) };
      const page = await newPage({ width: 1280, height: 800, storage, path: dialog.path });
      await settle(page);
      await dialog.open(page);
      failures.push(...(await check(page, `${dialog.name} ${theme}`)));
      await page.close();
    }
    assert.deepEqual(failures, [], failures.join("\n\n"));
  }, { timeout: 240_000 });
}

test("a narrow window's screens have no serious accessibility finding", async ({ newPage }) => {
  const failures = [];
  for (const theme of THEMES) {
    for (const route of ["/", "/agent", "/share", "/settings"]) {
      const page = await newPage({ width: 420, height: 800, storage: themeStorage(theme), path: route });
      await settle(page);
      failures.push(...(await check(page, `${route} narrow ${theme}`)));
      await page.close();
    }
  }
  assert.deepEqual(failures, [], failures.join("\n\n"));
}, { timeout: 240_000 });

test("a streamed reply is announced politely: once when it starts, then once, whole, when it ends", async ({ newPage }) => {
  const page = await openChat(newPage);
  const region = page.getByTestId("reply-announcer");
  assert.equal(await region.getAttribute("aria-live"), "polite");
  assert.equal(await page.locator('[data-testid="message-list"] [aria-live], [data-testid="message-list"][aria-live]').count(), 0, "the growing message itself is not live");
  await region.evaluate((node) => {
    window.__announced = [];
    new MutationObserver(() => window.__announced.push(node.textContent)).observe(node, { childList: true, characterData: true, subtree: true });
  });
  await send(page, "tell me a story in a few sentences");
  await waitForReply(page);
  const reply = (await messages(page).last().getByTestId("message-body").innerText()).trim();
  const announced = await page.evaluate(() => window.__announced);
  assert.ok(announced.length <= 2, `announced ${announced.length} times: ${JSON.stringify(announced)}`);
  assert.equal(announced[0], "正在回复…");
  assert.ok(announced.at(-1).startsWith("回复完成："), announced.at(-1));
  assert.ok(announced.at(-1).includes(reply.split("\n")[0].slice(0, 20)), "the finished reply is read");
});
