import assert from "node:assert/strict";
import { test as register } from "../lib/harness.mjs";
import {
  chooseRatio,
  generateButton,
  groups,
  negativePrompt,
  openGenerate,
  openNegativePrompt,
  pictureSize,
  positivePrompt,
  promptText,
  recordPaintingRequests,
  selectedTags,
  tiles,
} from "../pages/generate.mjs";

// Pictures are rendered by the local services; on a busy machine a walk takes a while.
const test = (name, fn) => register(name, fn, { timeout: 180_000 });

// The services keep one history for the whole run: this test needs it empty, so it comes first.
test("history pages in after a reload, and deleted pictures, new or from the history, stay deleted", async ({ newPage }) => {
  const page = await openGenerate(newPage, { storage: { historyImagesCount: "2" } });
  for (let i = 0; i < 4; i++) {
    await generateButton(page).click();
    await page.waitForFunction((n) => document.querySelectorAll('[data-testid="tile"]').length >= n, i + 1, { timeout: 120_000 });
  }
  // A picture made in this run is deleted on the server too (it carries the server's id).
  const newest = tiles(page).first();
  await newest.hover();
  await newest.getByRole("button", { name: "删除图片" }).click();
  const deletedNew = page.waitForResponse((r) => r.url().endsWith("/deleteImages"));
  await newest.getByRole("button", { name: "确认删除" }).click();
  assert.equal((await (await deletedNew).json()).deleted, 1);
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 3);
  const requests = recordPaintingRequests(page);
  await page.reload();
  await page.getByTestId("generate").waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length >= 3, null, { timeout: 60_000 });
  await page.waitForTimeout(500);
  const pages = requests.filter((r) => r.path === "/getHistoryImages").map((r) => r.body.pageNum);
  assert.deepEqual(pages, [0, 1, 2]);
  assert.ok(requests.every((r) => r.path !== "/getHistoryImages" || r.body.limit === 2));

  const tile = tiles(page).first();
  await tile.hover();
  await tile.getByRole("button", { name: "删除图片" }).click();
  await tile.getByRole("button", { name: "确认删除" }).click();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 2);
  for (let i = 0; i < 50 && !requests.some((r) => r.path === "/deleteImages"); i++) await page.waitForTimeout(100);
  const deleted = requests.find((r) => r.path === "/deleteImages");
  assert.equal(deleted.body.length, 1);
  await page.reload();
  await page.getByTestId("generate").waitFor();
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length >= 2, null, { timeout: 60_000 });
  await page.waitForTimeout(1000);
  assert.equal(await tiles(page).count(), 2);
});

test("a fresh screen shows five random tags and examples; generating a 16:9 picture sends 960×512 and shows 910×512", async ({ newPage }) => {
  const page = await openGenerate(newPage);
  const requests = recordPaintingRequests(page);
  await selectedTags(page).first().waitFor();
  assert.equal(await selectedTags(page).count(), 5);
  assert.ok(await page.getByTestId("examples").isVisible());

  await chooseRatio(page, "16 : 9");
  await generateButton(page).click();
  await page.getByTestId("examples").waitFor({ state: "detached" });
  const tile = groups(page).first().getByTestId("tile");
  await tile.waitFor({ timeout: 120_000 });
  assert.deepEqual(await pictureSize(tile), [910, 512]);
  const txt2img = requests.find((r) => r.path === "/sdapi/v1/txt2img");
  assert.equal(txt2img.body.width, 960);
  assert.equal(txt2img.body.seed, -1);
  assert.equal(txt2img.body.tags.length, 5);
});

test("variations send the picture to image-to-image at the last strength", async ({ newPage }) => {
  const page = await openGenerate(newPage);
  const requests = recordPaintingRequests(page);
  await generateButton(page).click();
  const made = groups(page).first().getByTestId("tile");
  await made.waitFor({ timeout: 120_000 });
  const before = await groups(page).count();
  await made.hover();
  await made.getByRole("button", { name: "同款" }).click();
  await page.waitForFunction((n) => document.querySelectorAll('[data-testid="output-group"]').length > n, before);
  await groups(page).first().getByTestId("tile").waitFor({ timeout: 120_000 });
  const img2img = requests.find((r) => r.path === "/sdapi/v1/img2img");
  assert.ok(img2img, "an image-to-image request was sent");
  assert.equal(img2img.body.denoising_strength, 0.65);
  assert.equal(img2img.body.init_images.length, 1);
});

test("upscale and download saves the doubled picture under its computed name", async ({ newPage }) => {
  const page = await openGenerate(newPage);
  await generateButton(page).click();
  // This run's groups come before the history, so the first group is the one just asked for.
  const tile = groups(page).first().getByTestId("tile");
  await tile.waitFor({ timeout: 120_000 });
  await tile.hover();
  await tile.getByRole("button", { name: "下载图片" }).click();
  const dialog = page.getByTestId("download-dialog");
  assert.match(await dialog.getByRole("textbox").inputValue(), /^0_.*_\.png$/);
  await dialog.getByRole("radio", { name: "2x" }).click();
  const downloading = page.waitForEvent("download", { timeout: 120_000 });
  await dialog.getByRole("button", { name: /Upscale and download/ }).click();
  const download = await downloading;
  assert.match(download.suggestedFilename(), /_esrgan-v1-x2plus\.png$/);
  await page.getByText("Upscaled 1024x1024").waitFor();
  const upscaled = tiles(page).filter({ hasText: "Upscaled 1024x1024" });
  assert.deepEqual(await pictureSize(upscaled), [1024, 1024]);
});


test("Ctrl+K opens the painting palette with its key caps, its search filters, and Ctrl+Enter generates from a text field", async ({ newPage }) => {
  const page = await openGenerate(newPage);
  await selectedTags(page).first().waitFor();
  await page.keyboard.press("Control+k");
  const search = page.getByPlaceholder("你在找什么?");
  await search.waitFor();
  assert.equal(await page.getByPlaceholder("输入文字搜索...").count(), 0, "the global quick search stays closed");
  const options = page.getByRole("option");
  assert.deepEqual(await options.allInnerTexts().then((t) => t.map((x) => x.replace(/\s+/g, " ").trim())), [
    "打开或关闭快捷面板 ^ K",
    "批量生成",
    "生成 ^ ↵",
  ]);
  await search.fill("批生");
  await page.waitForFunction(() => document.querySelectorAll('[role="option"]').length === 1);
  await search.fill("xyz");
  await page.getByText("Nothing found").waitFor();
  await page.keyboard.press("Escape");
  await search.waitFor({ state: "detached" });

  await page.getByRole("tab", { name: "文本" }).click();
  await page.getByRole("textbox", { name: "提示" }).focus();
  await page.keyboard.press("Control+Enter");
  await groups(page).first().waitFor();
  await groups(page).first().getByTestId("tile").waitFor({ timeout: 120_000 });
});

test("choosing by tags from the negative prompt opens its own dialog and fills the negative prompt", async ({ newPage }) => {
  const page = await openGenerate(newPage);
  await selectedTags(page).first().waitFor();
  const negative = await openNegativePrompt(page);
  await negative.getByRole("button", { name: "通过标签选择" }).click();
  const dialog = page.getByTestId("tag-dialog");
  await dialog.waitFor({ timeout: 5_000 });
  const tag = dialog.getByRole("tabpanel").locator('button[aria-pressed="false"]').first();
  const words = await tag.getAttribute("title");
  await tag.click();
  await dialog.getByRole("button", { name: "完成" }).click();
  await dialog.waitFor({ state: "detached" });

  assert.ok((await promptText(negativePrompt(page))).endsWith(words));
  assert.ok(!(await promptText(positivePrompt(page))).includes(words), "the positive prompt stays as it was");
});
