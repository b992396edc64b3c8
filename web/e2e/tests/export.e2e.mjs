// The exporter from the chat header: the selector, the Markdown preview, the picture download,
// publishing with the link dialog and the new window, and the publisher's delete.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "../lib/harness.mjs";
import { decodePng, inkShare } from "../lib/png.mjs";
import { chatStoreStorage, makeMessages, makeSession, openChat } from "../pages/chat.mjs";
import { items } from "../pages/share.mjs";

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
  await exporter.getByRole("tab", { name: /预览/ }).click();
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
  await exporter.getByRole("tab", { name: /预览/ }).click();
  const opened = page.context().waitForEvent("page", { timeout: 45_000 });
  const shownAt = Date.now();
  await exporter.getByTestId("export-publish").click();
  const link = page.getByTestId("share-link");
  await link.waitFor({ timeout: 45_000 });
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
}, { timeout: 120_000 });

test("a first message cut inside an emoji still publishes, with the whole emoji in the title", async ({ newPage, urls }) => {
  const first = `${"长".repeat(179)}😀😀 and more`;
  const messages = makeMessages(2);
  messages[0].content = first;
  const page = await openChat(newPage, { storage: chatStoreStorage([makeSession({ topic: "表情", messages })]) });
  const exporter = await openExporter(page);
  await exporter.getByTestId("export-format").selectOption("text");
  await exporter.getByRole("tab", { name: /预览/ }).click();
  await exporter.getByTestId("export-publish").click();
  const link = page.getByTestId("share-link");
  await link.waitFor({ timeout: 45_000 });
  const id = new URL(await link.inputValue()).searchParams.get("id");
  const read = await (await fetch(`${urls.chat}/public/share/conversations/${id}`)).json();
  assert.equal(read.content.title, `${"长".repeat(179)}😀...`);
}, { timeout: 120_000 });

test("the picture format downloads a PNG of the card, without the pictures it cannot draw", async ({ newPage }) => {
  const date = new Date().toLocaleString();
  const reply = [
    "A table and two pictures that cannot be drawn:",
    "",
    "| n | square |",
    "|---|---|",
    "| 3 | 9 |",
    "",
    "![gone](http://127.0.0.1:9/gone.png) ![vector](data:image/svg+xml;base64,PHN2ZyB4bWxucz0iaHR0cDovL3d3dy53My5vcmcvMjAwMC9zdmciLz4=)",
  ].join("\n");
  const messages = [
    { id: "p1", date, role: "user", content: "Draw me a table" },
    { id: "p2", date, role: "assistant", content: reply },
  ];
  const page = await openChat(newPage, { storage: chatStoreStorage([makeSession({ topic: "图片导出", messages })]) });
  const exporter = await openExporter(page);
  assert.equal(await exporter.getByTestId("export-format").inputValue(), "image", "the picture is the default format");
  await exporter.getByRole("tab", { name: /预览/ }).click();
  const card = exporter.getByTestId("export-card");
  await card.waitFor();
  await page.waitForFunction(() => {
    const node = document.querySelector("[data-testid=export-card]");
    return node?.querySelector("table") && !node.querySelector("[data-testid=markdown-loading]");
  });
  const size = await card.evaluate((node) => ({
    width: node.offsetWidth,
    height: node.offsetHeight,
    ratio: window.devicePixelRatio,
    messagesTop: node.lastElementChild.getBoundingClientRect().top - node.getBoundingClientRect().top,
  }));

  const downloading = page.waitForEvent("download", { timeout: 60_000 });
  await exporter.getByTestId("export-picture-download").click();
  const download = await downloading;
  assert.equal(download.suggestedFilename(), "图片导出.png");
  const png = decodePng(readFileSync(await download.path()));
  assert.ok(Math.abs(png.width - size.width * size.ratio) <= 1, `width ${png.width} for a card of ${size.width} px`);
  assert.ok(Math.abs(png.height - size.height * size.ratio) <= 1, `height ${png.height} for a card of ${size.height} px`);
  // The header (logo, title, avatars) and the messages below it are drawn on white.
  const whole = inkShare(png, { bottom: png.height });
  assert.ok(whole > 0.005 && whole < 0.5, `ink over the whole card: ${whole}`);
  const messagesTop = Math.round(size.messagesTop * size.ratio);
  assert.ok(inkShare(png, { bottom: messagesTop }) > 0.01, "the header is drawn");
  assert.ok(inkShare(png, { top: messagesTop, bottom: png.height }) > 0.003, "the messages are drawn");
});

/** The rows of one colour in a column of the picture, as [first, last] around row `y`. */
function colourRun(png, x, y) {
  const at = (row) => png.pixels.subarray((row * png.width + x) * 4, (row * png.width + x) * 4 + 3).join(",");
  const colour = at(y);
  let first = y;
  let last = y;
  while (first > 0 && at(first - 1) === colour) first--;
  while (last < png.height - 1 && at(last + 1) === colour) last++;
  return { colour, first, last };
}

test("a conversation taller than one canvas at a pixel ratio of 2 is one PNG, its bands joined without a seam", async ({ newPage }) => {
  const date = new Date().toLocaleString();
  const lines = (i) => Array.from({ length: 70 }, (_, k) => `line ${k + 1} of message ${i + 1}`).join("\n");
  const messages = Array.from({ length: 14 }, (_, i) => ({ id: `t${i}`, date, role: i % 2 === 0 ? "user" : "assistant", content: lines(i) }));
  const page = await openChat(newPage, { scale: 2, storage: chatStoreStorage([makeSession({ topic: "长对话", messages })]) });
  const exporter = await openExporter(page);
  await exporter.getByRole("tab", { name: /预览/ }).click();
  await page.waitForFunction(() => {
    const node = document.querySelector("[data-testid=export-card]");
    return node?.querySelectorAll(".markdown-body").length === 14 && !node.querySelector("[data-testid=markdown-loading]");
  });
  const card = await exporter.getByTestId("export-card").evaluate((node) => {
    const origin = node.getBoundingClientRect();
    const bubbles = [...node.lastElementChild.children].map((row) => {
      const box = row.lastElementChild.getBoundingClientRect();
      return { left: box.left - origin.left, top: box.top - origin.top, bottom: box.bottom - origin.top, colour: getComputedStyle(row.lastElementChild).backgroundColor };
    });
    return { width: node.offsetWidth, height: node.offsetHeight, ratio: window.devicePixelRatio, bubbles };
  });
  assert.equal(card.ratio, 2);
  assert.ok(card.height * card.ratio > 32_767, `the card (${card.height} px) must be taller than Chromium's largest canvas`);

  const downloading = page.waitForEvent("download", { timeout: 120_000 });
  await exporter.getByTestId("export-picture-download").click();
  const png = decodePng(readFileSync(await (await downloading).path()));
  assert.equal(png.width, Math.round(card.width * 2));
  assert.equal(png.height, Math.round(card.height * 2));

  // Every bubble sits where the page drew it, in its own colour, down to the last band: a band
  // drawn at the wrong height, or left blank, moves or loses a bubble's edges.
  const rgb = (css) => css.match(/\d+/g).slice(0, 3).join(",");
  for (const [i, bubble] of card.bubbles.entries()) {
    const x = Math.round((bubble.left + 10) * 2);
    const run = colourRun(png, x, Math.round(((bubble.top + bubble.bottom) / 2) * 2));
    assert.equal(run.colour, rgb(bubble.colour), `bubble ${i + 1}'s colour`);
    assert.ok(Math.abs(run.first - bubble.top * 2) <= 2 && Math.abs(run.last + 1 - bubble.bottom * 2) <= 2,
      `bubble ${i + 1} spans rows ${run.first}-${run.last}, the page drew it at ${bubble.top * 2}-${bubble.bottom * 2}`);
    const text = { left: x + 4, right: x + 200, top: Math.round(bubble.top * 2) + 20, bottom: Math.round(bubble.bottom * 2) - 20 };
    assert.ok(inkShare(png, text) > 0.02, `bubble ${i + 1} has its text`);
  }
}, { timeout: 180_000 });
