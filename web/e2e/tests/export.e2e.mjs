// The exporter from the chat header: the selector, the Markdown preview, publishing with the
// link dialog and the new window, the publisher's delete, and the picture download.
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import { test } from "../lib/harness.mjs";
import { chatStoreStorage, makeMessages, makeSession, openChat } from "../pages/chat.mjs";
import { CORPUS } from "../fixtures/hostile-replies.mjs";
import { items, watchForHostility } from "../pages/share.mjs";

async function openExporter(page) {
  await page.getByRole("button", { name: "导出聊天记录" }).click();
  const exporter = page.getByTestId("exporter");
  await exporter.waitFor();
  return exporter;
}

const rows = (exporter) => exporter.getByTestId("select-row");
const checkedRows = (exporter) => exporter.locator('[data-testid=select-row][aria-checked="true"]');

test("the exporter selects messages and previews them as Markdown", async ({ newPage }) => {
  const session = makeSession({ topic: "导出测试", messages: makeMessages(8) });
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  const exporter = await openExporter(page);
  assert.equal(await rows(exporter).count(), 8);
  assert.equal(await checkedRows(exporter).count(), 8, "all listed messages start selected");

  await exporter.getByRole("button", { name: "最近几条" }).click();
  assert.equal(await checkedRows(exporter).count(), 4);
  await exporter.getByRole("button", { name: "清除选中" }).click();
  assert.equal(await checkedRows(exporter).count(), 0);
  await rows(exporter).nth(1).click();
  await page.keyboard.down("Shift");
  await rows(exporter).nth(3).click({ modifiers: ["Shift"] });
  await page.keyboard.up("Shift");
  assert.deepEqual(await checkedRows(exporter).evaluateAll((r) => r.map((row) => row.innerText.split("\n").pop())), ["message 2", "message 3", "message 4"]);

  await exporter.getByPlaceholder("搜索消息").fill("message 7");
  assert.equal(await rows(exporter).count(), 1);
  await exporter.getByPlaceholder("搜索消息").fill("");

  await exporter.getByTestId("export-format").selectOption("text");
  await exporter.getByRole("tab", { name: "2 预览" }).click();
  assert.equal(await exporter.getByTestId("export-progress").evaluate((bar) => bar.style.width), "100%");
  assert.equal(
    await exporter.getByTestId("export-markdown-source").innerText(),
    "# 导出测试\n\n## 助理:\nmessage 2\n\n## 用户:\nmessage 3\n\n## 助理:\nmessage 4",
  );
});

test("publishing shows the link, opens it, and only this browser may delete within the minute", async ({ newPage }) => {
  const session = makeSession({ topic: "发布", messages: makeMessages(2) });
  const page = await openChat(newPage, { storage: chatStoreStorage([session]) });
  const exporter = await openExporter(page);
  await exporter.getByTestId("export-format").selectOption("text");
  await exporter.getByRole("tab", { name: "2 预览" }).click();
  const opened = page.context().waitForEvent("page", { timeout: 15_000 });
  const shownAt = Date.now();
  await exporter.getByTestId("export-publish").click();
  const link = page.getByTestId("share-link");
  await link.waitFor({ timeout: 15_000 });
  const address = await link.inputValue();
  assert.match(address, /^http:\/\/127\.0\.0\.1:8172\/share\/chat\?id=[0-9a-f]+$/);
  const view = await opened;
  assert.ok(Date.now() - shownAt >= 700, "the window opens after the dialog");
  assert.equal(view.url(), address);
  await items(view).first().waitFor();
  assert.deepEqual(await items(view).allInnerTexts(), ["message 1", "message 2", `分享自 [Quorvel]: http://127.0.0.1:8172`]);

  // The publisher's browser holds the delete key: the explanatory dialog, then the countdown.
  await view.getByRole("button", { name: "Okay, got it!" }).click();
  const remove = view.getByTestId("delete-control");
  await remove.waitFor();
  assert.match(await remove.innerText(), /^\d+s$/);
  await remove.click();
  await view.waitForURL((url) => new URL(url).pathname === "/");
  const gone = await fetch(address.replace("http://127.0.0.1:8172/share/chat?id=", "http://127.0.0.1:8170/quorvel/public/share/conversations/"));
  assert.equal(gone.status, 404);
});

test("the picture export downloads a PNG of the card, and hostile replies run nothing on the card", async ({ newPage }) => {
  const messages = [
    { id: "q1", date: new Date().toLocaleString(), role: "user", content: "show me" },
    { id: "a1", date: new Date().toLocaleString(), role: "assistant", content: CORPUS.join("\n\n---\n\n") },
  ];
  const page = await openChat(newPage, { storage: chatStoreStorage([makeSession({ topic: "picture", messages })]) });
  const watch = await watchForHostility(page);
  const address = page.url();
  const exporter = await openExporter(page);
  await exporter.getByRole("tab", { name: "2 预览" }).click();
  const card = exporter.getByTestId("export-card");
  await card.locator(".markdown-body .katex").first().waitFor({ timeout: 30_000 });
  await page.waitForTimeout(3000);
  const size = await card.evaluate((node) => ({ width: node.offsetWidth, height: node.offsetHeight, ratio: window.devicePixelRatio }));

  const download = page.waitForEvent("download", { timeout: 60_000 });
  await exporter.getByTestId("export-picture-download").click();
  const file = await (await download).path();
  assert.equal((await download).suggestedFilename(), "picture.png");
  const png = await readFile(file);
  assert.equal(png.subarray(0, 8).toString("hex"), "89504e470d0a1a0a", "a PNG signature");
  const width = png.readUInt32BE(16);
  const height = png.readUInt32BE(20);
  assert.equal(width, Math.round(size.width * size.ratio));
  assert.equal(height, Math.round(size.height * size.ratio));
  await watch.check(assert, address);
}, { timeout: 180_000 });
