import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import {
  chatStoreStorage,
  configStorage,
  input,
  lastMessageHas,
  list,
  LONG,
  messageText,
  makeMessages,
  makeSession,
  messages,
  openChat,
  openPromptHints,
  send,
  sessionItems,
  storedChat,
  waitForReply,
} from "../pages/chat.mjs";

test("a sent message streams its reply, rendered with math, code and a table", async ({ newPage }) => {
  const page = await openChat(newPage);
  assert.equal(await input(page).getAttribute("placeholder"), "你想问点什么？Enter 发送，Shift + Enter 换行");
  await send(page, "Show me math, code and a table");
  assert.equal(await input(page).inputValue(), "", "the box is cleared at once");
  await page.locator('[data-testid="chat-message"][data-streaming]').waitFor();
  await waitForReply(page);
  // Each of these waits fails the test when the reply never shows it.
  await lastMessageHas(page, ".katex");
  await lastMessageHas(page, "table td");
  await lastMessageHas(page, ".code-block .copy-code-button");
  assert.equal(await page.getByTestId("chat-subtitle").innerText(), "共 2 条对话");
  assert.equal(await page.evaluate(() => localStorage.getItem("last-input")), "Show me math, code and a table");
  assert.match(await sessionItems(page).first().getByTestId("chat-item-count").innerText(), /^2 条对话$/);
}, LONG);

test("a new session shows the greeting; an agent with preset prompts shows them instead", async ({ newPage }) => {
  const plain = makeSession({ topic: "plain" });
  const withContext = makeSession({ topic: "preset" });
  withContext.mask.context = [{ role: "system", content: "You are terse." }];
  const page = await openChat(newPage, { storage: chatStoreStorage([plain, withContext]) });
  // A session's messages are read from the database after the view opens.
  await messages(page).first().waitFor();
  assert.equal(await messages(page).count(), 1);
  assert.match(await messageText(page, 0), /有什么可以帮你的吗/);
  await sessionItems(page).nth(1).click();
  await page.locator(`[data-testid="chat-view"][data-session-id="${withContext.id}"]`).waitFor();
  await messages(page).first().waitFor();
  assert.equal(await messages(page).count(), 1);
  assert.match(await messageText(page, 0), /You are terse\./);
  assert.equal(await messages(page).first().getByTestId("message-date").innerText(), "预设提示");
}, LONG);

test("commands run with and without the colon; a wrong name is sent as a message", async ({ newPage }) => {
  const page = await openChat(newPage);
  await send(page, "new");
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 2);
  await send(page, ":new");
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 3);
  await messages(page).first().waitFor();
  assert.equal(await messages(page).count(), 1, "nothing was sent, only the greeting shows");
  await send(page, "hello");
  await waitForReply(page);
  await send(page, "clear");
  await page.getByTestId("clear-context-divider").waitFor();
  assert.equal((await storedChat(page)).sessions[0].clearContextIndex, 2);
  await page.getByTestId("clear-context-divider").click();
  await page.getByTestId("clear-context-divider").waitFor({ state: "detached" });
  await send(page, ":newx");
  await waitForReply(page);
  assert.equal(await page.getByTestId("chat-subtitle").innerText(), "共 4 条对话");
}, LONG);

test('":" lists the commands, ":ne" narrows them, and a picked hint runs', async ({ newPage }) => {
  const page = await openChat(newPage);
  await input(page).fill(":");
  const hints = page.getByTestId("chat-hints").getByRole("option");
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-hints"] [role=option]').length === 6);
  assert.deepEqual(
    (await hints.allInnerTexts()).map((t) => t.split("\n")[1]),
    [":new", ":newm", ":next", ":prev", ":clear", ":del"],
  );
  await input(page).fill(":ne");
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-hints"] [role=option]').length === 3);
  // ArrowUp moves to the next hint (drawn above), Enter picks it.
  await input(page).press("ArrowUp");
  assert.equal(await hints.nth(1).getAttribute("aria-selected"), "true");
  await input(page).press("ArrowUp");
  await input(page).press("ArrowUp");
  assert.equal(await hints.nth(2).getAttribute("aria-selected"), "true", "clamped at the last hint");
  await input(page).press("ArrowDown");
  await input(page).press("Enter"); // ":newm" goes to the catalog
  await page.waitForURL(/\/agent$/);
}, LONG);

test('"/" lists prompts and picking one puts it in the box', async ({ newPage }) => {
  const page = await openChat(newPage);
  const hints = await openPromptHints(page);
  assert.ok((await hints.count()) > 1);
  const content = (await hints.first().innerText()).split("\n")[1];
  await hints.first().click();
  await page.getByTestId("chat-hints").waitFor({ state: "detached" });
  assert.ok((await input(page).inputValue()).startsWith(content.replace(/…$/, "").slice(0, 10)));
  assert.equal(await input(page).evaluate((box) => document.activeElement === box), true);
}, LONG);

test('with send key "Ctrl + Enter" a bare Enter makes a new line and Ctrl+Enter sends', async ({ newPage }) => {
  const page = await openChat(newPage, { storage: configStorage({ submitKey: "Ctrl + Enter" }) });
  assert.equal(await input(page).getAttribute("placeholder"), "你想问点什么？Ctrl + Enter 发送");
  await input(page).fill("one");
  await input(page).press("End");
  await input(page).press("Enter");
  await input(page).type("two");
  assert.equal(await input(page).inputValue(), "one\ntwo");
  await input(page).press("Control+Enter");
  await waitForReply(page);
  assert.match(await messageText(page, -2), /one\s+two/);
  // ArrowUp in the empty box brings the last sent text back.
  await input(page).press("ArrowUp");
  assert.equal(await input(page).inputValue(), "one\ntwo");
}, LONG);

test("a draft left in a session comes back once when returning to it", async ({ newPage }) => {
  const first = makeSession({ topic: "first" });
  const second = makeSession({ topic: "second" });
  const page = await openChat(newPage, { storage: chatStoreStorage([first, second]) });
  await input(page).fill("half a thought");
  await sessionItems(page).nth(1).click();
  await page.locator(`[data-testid="chat-view"][data-session-id="${second.id}"]`).waitFor();
  assert.equal(await input(page).inputValue(), "");
  assert.equal(await page.evaluate((id) => localStorage.getItem(`unfinished-input-${id}`), first.id), "half a thought");
  await sessionItems(page).nth(0).click();
  await page.locator(`[data-testid="chat-view"][data-session-id="${first.id}"]`).waitFor();
  assert.equal(await input(page).inputValue(), "half a thought");
  assert.equal(await page.evaluate((id) => localStorage.getItem(`unfinished-input-${id}`), first.id), null, "the draft is taken");
}, LONG);

test("100 messages open at render position 86 and page back by 15 near the top", async ({ newPage }) => {
  const session = makeSession({ messages: makeMessages(100) });
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  await page.waitForFunction(() => document.querySelector('[data-testid="message-list"]')?.dataset.windowStart === "86");
  assert.equal(await messages(page).count(), 15);
  assert.match(await messageText(page, 0), /message 86/, "render position 86 is message 86 after the greeting");
  await list(page).evaluate((el) => el.scrollTo({ top: 0 }));
  await page.waitForFunction(() => document.querySelector('[data-testid="message-list"]')?.dataset.windowStart === "71");
  assert.ok(await page.getByTestId("context-bar").isVisible(), "the preset-prompt bar shows while scrolled up");
  assert.equal(await page.getByTestId("context-bar").innerText(), "包含 0 条预设提示");
}, LONG);

test("deleting a session on a wide window asks nothing and can be undone", async ({ newPage }) => {
  const sessions = [makeSession({ topic: "keep" }), makeSession({ topic: "drop" })];
  const page = await openChat(newPage, { storage: chatStoreStorage(sessions) });
  await sessionItems(page).nth(1).hover();
  await sessionItems(page).nth(1).getByTestId("chat-item-delete").click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 1);
  await page.getByText("撤销").click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 2);
  assert.deepEqual(await sessionItems(page).getByTestId("chat-item-title").allInnerTexts(), ["keep", "drop"]);
}, LONG);

test("on a narrow window the sidebar covers the home route and deleting asks first", async ({ newPage }) => {
  const sessions = [makeSession({ topic: "keep" }), makeSession({ topic: "drop" })];
  const page = await newPage({ width: 400, height: 800, path: "/", storage: chatStoreStorage(sessions) });
  await page.getByTestId("chat-sidebar").waitFor();
  assert.equal(await page.getByTestId("chat-view").count(), 0);
  await sessionItems(page).nth(1).hover();
  await sessionItems(page).nth(1).getByTestId("chat-item-delete").click();
  await page.getByText("确认删除选中的对话？").waitFor();
  await page.getByRole("button", { name: "确认" }).click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="chat-item"]').length === 1);
  await sessionItems(page).first().click();
  await page.waitForURL(/\/chat$/);
  await page.getByTestId("chat-view").waitFor();
  assert.equal(await page.getByTestId("chat-sidebar").count(), 0, "/chat shows the chat alone");
}, LONG);

test("dragging a session to another place reorders the list", async ({ newPage }) => {
  const sessions = ["A", "B", "C"].map((topic) => makeSession({ topic }));
  const page = await openChat(newPage, { storage: chatStoreStorage(sessions) });
  const from = await sessionItems(page).nth(0).boundingBox();
  const to = await sessionItems(page).nth(2).boundingBox();
  await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2);
  await page.mouse.down();
  for (let step = 1; step <= 10; step++) {
    await page.mouse.move(from.x + from.width / 2, from.y + from.height / 2 + ((to.y - from.y + 10) * step) / 10);
  }
  await page.mouse.up();
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-item-title"]').innerText === "B");
  assert.deepEqual(await sessionItems(page).getByTestId("chat-item-title").allInnerTexts(), ["B", "C", "A"]);
  assert.deepEqual((await storedChat(page)).sessions.map((s) => s.topic), ["B", "C", "A"]);
}, LONG);

test("the new-chat page leads to the catalog or starts a plain chat", async ({ newPage }) => {
  const page = await openChat(newPage);
  await page.getByRole("button", { name: "新的对话" }).click();
  await page.waitForURL(/\/chat\/new-chat$/);
  await page.getByRole("heading", { name: "挑选一个助理" }).waitFor();
  await page.getByRole("button", { name: "直接开始" }).click();
  await page.waitForURL(/\/chat$/);
  await page.getByTestId("chat-view").waitFor();
  assert.equal(await sessionItems(page).count(), 2);
}, LONG);
