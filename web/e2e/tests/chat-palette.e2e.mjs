import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { chatStoreStorage, makeSession, openChat, sessionItems } from "../pages/chat.mjs";

const groupHeadings = (page) => page.locator("[cmdk-group-heading]").allInnerTexts();

test("the palette opens with Ctrl+K, lists its groups and chooses a session", async ({ newPage }) => {
  const sessions = [makeSession({ topic: "Alpha plans" }), makeSession({ topic: "Beta notes" })];
  const page = await openChat(newPage, { storage: chatStoreStorage(sessions) });
  await page.keyboard.press("Control+k");
  const box = page.getByPlaceholder("输入文字搜索...");
  await box.waitFor();
  assert.deepEqual(await groupHeadings(page), ["最近对话", "助理类", "应用"], "without a search: recent, kinds, apps");
  await box.fill("Beta");
  await page.getByRole("option", { name: /Beta notes.*对话/ }).first().waitFor();
  assert.ok((await groupHeadings(page)).includes("对话"), "sessions show while searching");
  await page.getByRole("option", { name: /Beta notes/ }).first().click();
  await box.waitFor({ state: "detached" });
  assert.equal(await sessionItems(page).nth(1).getAttribute("data-selected"), "true");
}, { timeout: 120_000 });

test("the palette's search field opens it; nothing matching says so; an app entry navigates", async ({ newPage }) => {
  const page = await openChat(newPage);
  await page.getByLabel("快捷搜索(⌘K)").click();
  const box = page.getByPlaceholder("输入文字搜索...");
  await box.fill("zzzzqqqq");
  await page.getByText("无结果.").waitFor();
  await box.fill("bangzhu");
  await page.getByRole("option", { name: /帮助 \(Help\)/ }).click();
  await page.waitForURL(/\/help$/);
}, { timeout: 120_000 });

test("the palette opens from any page: Ctrl+K on the settings, the header's button on the catalog", async ({ newPage }) => {
  const page = await newPage({ width: 1280, height: 800, path: "/settings" });
  await page.getByTestId("header").waitFor();
  const box = page.getByPlaceholder("输入文字搜索...");
  await page.keyboard.press("Control+k");
  await box.waitFor();
  await page.keyboard.press("Control+k");
  await box.waitFor({ state: "detached" });
  await page.goto(new URL("/agent", page.url()).href);
  await page.getByTestId("header-quick-search").click();
  await box.fill("fun");
  await page.getByRole("option", { name: /趣味助理/ }).first().click();
  await page.waitForURL(/\/agent\/fun$/);
}, { timeout: 120_000 });
