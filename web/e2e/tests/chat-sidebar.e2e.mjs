import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { chatStoreStorage, LONG, makeSession, openChat, sessionItems } from "../pages/chat.mjs";

const storedWidth = (page) => page.evaluate(() => JSON.parse(localStorage.getItem("app-config")).state.sidebarWidth);

test("a click on the sidebar's handle folds it to avatars, a drag widens it up to 500 px", async ({ newPage }) => {
  const page = await openChat(newPage);
  const sidebar = page.getByTestId("chat-sidebar");
  await page.getByTestId("sidebar-drag").click();
  await page.waitForFunction(() => document.querySelector('[data-testid="chat-sidebar"]').dataset.narrow === "true");
  assert.equal(await storedWidth(page), 100);
  assert.equal(await page.getByRole("button", { name: "新的对话" }).innerText(), "", "the new-chat button loses its text");
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue("--sidebar-width")), "100px");

  const handle = await page.getByTestId("sidebar-drag").boundingBox();
  const y = handle.y + handle.height / 2;
  await page.mouse.move(handle.x + 7, y);
  await page.mouse.down();
  await page.waitForTimeout(350); // longer than a click
  for (let x = 1; x <= 10; x++) {
    await page.mouse.move(handle.x + 7 + x * 60, y);
    await page.waitForTimeout(30);
  }
  await page.mouse.up();
  await page.waitForFunction(() => !document.querySelector('[data-testid="chat-sidebar"]').dataset.narrow);
  assert.equal(await storedWidth(page), 500, "capped at 500 px");
  assert.equal(Math.round((await sidebar.boundingBox()).width), 500);
}, LONG);

test("Alt+ArrowDown and Ctrl+ArrowUp walk the sessions", async ({ newPage }) => {
  const sessions = ["A", "B", "C"].map((topic) => makeSession({ topic }));
  const page = await openChat(newPage, { storage: chatStoreStorage(sessions) });
  await page.getByTestId("chat-topic").waitFor();
  await page.keyboard.press("Alt+ArrowDown");
  await page.locator(`[data-testid="chat-view"][data-session-id="${sessions[1].id}"]`).waitFor();
  await page.keyboard.press("Alt+ArrowDown");
  await page.locator(`[data-testid="chat-view"][data-session-id="${sessions[2].id}"]`).waitFor();
  await page.keyboard.press("Control+ArrowUp");
  await page.locator(`[data-testid="chat-view"][data-session-id="${sessions[1].id}"]`).waitFor();
  assert.equal(await sessionItems(page).nth(1).getAttribute("data-selected"), "true");
}, LONG);

test("the chat settings dialog shows the memory and clears it after asking", async ({ newPage }) => {
  const session = makeSession({ topic: "with memory" });
  session.memoryPrompt = "We talked about tea.";
  session.mask.modelConfig = { sendMemory: true };
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  await page.getByRole("button", { name: "对话设置" }).click();
  const dialog = page.getByRole("dialog");
  await dialog.getByText("当前对话设置").waitFor();
  assert.equal(await dialog.getByText(/^历史摘要/).innerText(), "历史摘要 (0 of 0)");
  assert.equal(await dialog.getByTestId("memory-text").innerText(), "We talked about tea.");
  await dialog.getByRole("button", { name: "清除记忆" }).click();
  await page.getByText("确认清空历史摘要？").waitFor();
  await page.getByRole("button", { name: "确认" }).last().click();
  await page.getByTestId("memory-text").getByText("对话内容过短，无需总结").waitFor();
}, LONG);
