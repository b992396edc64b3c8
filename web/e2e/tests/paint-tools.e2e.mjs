// The editor's tools beyond a plain stroke: the file manager over the service's folders, dragging
// the crop and extend rectangles, and masks made from segmentation clicks.
import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import {
  dragBy,
  makePicture,
  openEditor,
  openGalleryPicture,
  openPictureFile,
  overlayRect,
  paintedPixels,
  paintStroke,
  picturePixels,
  pictureSize,
  savePicture,
  toolbarButton,
  waitForFittedView,
} from "../pages/paint.mjs";

const SLOW = { timeout: 120_000 };

test("the file manager lists the saved pictures, sorts and searches them, and opens one", async ({ newPage, urls }) => {
  const page = await openEditor(newPage);
  // Saved in the reverse of their names' order, so sorting by name differs from the default (newest first).
  await savePicture(urls, "b-attic.png", await makePicture(page, 200, 320));
  await savePicture(urls, "a-海边.png", await makePicture(page, 320, 200));

  await page.getByRole("button", { name: "文件管理器" }).click();
  const dialog = page.getByTestId("file-manager-dialog");
  await dialog.getByRole("tab", { name: "处理图片" }).click();
  await dialog.getByRole("img", { name: "b-attic.png" }).waitFor();
  await dialog.getByRole("img", { name: "a-海边.png" }).waitFor();
  // Every thumbnail loads from the service.
  await page.waitForFunction(() =>
    [...document.querySelectorAll('[data-testid="file-manager-dialog"] img')].every((img) => img.complete && img.naturalWidth > 0),
  );

  // The list is arranged after the change is stored: wait for the order rather than read it once.
  const inOrder = (names) =>
    page.waitForFunction((expected) => {
      const alts = [...document.querySelectorAll('[data-testid="file-manager-dialog"] img')].map((img) => img.alt);
      return JSON.stringify(alts.filter((alt) => expected.includes(alt))) === JSON.stringify(expected);
    }, names);
  await dialog.getByRole("combobox", { name: "名称" }).selectOption("name");
  await inOrder(["b-attic.png", "a-海边.png"]); // names descending
  await dialog.getByRole("button", { name: "降序" }).click();
  await dialog.getByRole("button", { name: "升序" }).waitFor();
  await inOrder(["a-海边.png", "b-attic.png"]); // names ascending

  await dialog.getByPlaceholder("按文件名搜索").fill("attic");
  await dialog.getByRole("heading", { name: "图片 (1)" }).waitFor();
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("ZUSTAND_STATE")).state.fileManagerState);
  assert.deepEqual([stored.sortBy, stored.sortOrder, stored.searchText], ["name", "asc", "attic"]);

  await dialog.getByRole("img", { name: "b-attic.png" }).click();
  await dialog.waitFor({ state: "detached" });
  await page.waitForFunction(() => document.querySelector('[data-testid="picture-layer"]')?.width === 200);
  assert.deepEqual(await pictureSize(page), [200, 320]);
}, SLOW);

// A diffusion model that can outpaint, as an upstream inpainting server would report it; the
// local service paints with OpenCV whatever the model's name, honouring both rectangles.
const DIFFUSION_MODEL = {
  name: "diffusers/stable-diffusion-xl-1.0-inpainting-0.1",
  path: "diffusers/stable-diffusion-xl-1.0-inpainting-0.1",
  model_type: "diffusers_sdxl_inpaint",
  support_controlnet: false,
  support_brushnet: false,
  support_strength: true,
  support_outpainting: true,
  support_powerpaint_v2: false,
  support_lcm_lora: false,
  is_single_file_diffusers: false,
  need_prompt: false,
  controlnets: [],
  brushnets: [],
};

async function openWithDiffusionModel(newPage, urls) {
  const page = await newPage({ width: 1280, height: 800 });
  await page.route(`${urls.inpaint}/model`, (route) => route.fulfill({ json: DIFFUSION_MODEL }));
  await page.goto(`${urls.ui}/paint`);
  await page.getByTestId("editor-settings").getByText("stable-diffusion-xl-1.0-inpainting-0.1").waitFor();
  // A 1024 × 768 picture fits a 1280 × 800 window at 600 / 768 = 0.78125: 100 screen pixels are 128 picture pixels.
  await openPictureFile(page, "room.png", await makePicture(page, 1024, 768), [1024, 768]);
  await waitForFittedView(page);
  return page;
}

/** Runs each drag of a table on `testId`'s handles and checks the rectangle after it. */
async function dragAndCheck(page, testId, drags) {
  for (const { handle, by, expected, why } of drags) {
    await dragBy(page, page.getByTestId(`${testId}-${handle}`), ...by);
    assert.deepEqual(await overlayRect(page, testId), expected, why);
  }
}

test("the crop rectangle moves and resizes by dragging, staying inside the picture", async ({ newPage, urls }) => {
  const page = await openWithDiffusionModel(newPage, urls);
  const settings = page.getByTestId("editor-settings");
  await settings.getByRole("switch", { name: "Cropper" }).click();
  await settings.getByRole("button", { name: "关闭" }).click();
  assert.deepEqual(await overlayRect(page, "cropper"), { x: 256, y: 128, width: 512, height: 512 }, "centred at 512 × 512");
  await page.getByTestId("cropper-size").getByText("512 x 512").waitFor();

  await dragAndCheck(page, "cropper", [
    { handle: "size", by: [100, 50], expected: { x: 384, y: 192, width: 512, height: 512 }, why: "the pill moves it" },
    { handle: "se", by: [300, 300], expected: { x: 384, y: 192, width: 640, height: 576 }, why: "the corner stops at the picture's edges" },
    { handle: "nw", by: [-350, -200], expected: { x: 0, y: 0, width: 1024, height: 768 }, why: "the start stops at 0, the end stays" },
    { handle: "e", by: [-600, 0], expected: { x: 0, y: 0, width: 512, height: 768 }, why: "no side below 512" },
    { handle: "size", by: [1000, 0], expected: { x: 512, y: 0, width: 512, height: 768 }, why: "moving stops at the right edge" },
  ]);
  await page.getByTestId("cropper-size").getByText("512 x 768").waitFor();
}, SLOW);

test("the extend rectangle is dragged around the picture and a run outpaints to its size", async ({ newPage, urls }) => {
  const page = await openWithDiffusionModel(newPage, urls);
  const settings = page.getByTestId("editor-settings");
  await settings.getByRole("switch", { name: "Extender" }).click();
  assert.equal(await settings.getByRole("switch", { name: "Cropper" }).getAttribute("aria-checked"), "false");
  await settings.getByRole("button", { name: "关闭" }).click();
  assert.deepEqual(await overlayRect(page, "extender"), { x: 0, y: 0, width: 1024, height: 768 });

  await dragAndCheck(page, "extender", [
    { handle: "e", by: [100, 0], expected: { x: 0, y: 0, width: 1152, height: 768 }, why: "the right edge moves out" },
    { handle: "se", by: [0, -200], expected: { x: 0, y: 0, width: 1152, height: 768 }, why: "the bottom cannot cut into the picture" },
    { handle: "w", by: [-100, 0], expected: { x: -128, y: 0, width: 1280, height: 768 }, why: "the left edge moves out" },
    { handle: "w", by: [300, 0], expected: { x: 0, y: 0, width: 1152, height: 768 }, why: "the left edge stops at the picture" },
    { handle: "n", by: [0, -50], expected: { x: 0, y: -64, width: 1152, height: 832 }, why: "the top edge moves out" },
  ]);

  await page.getByRole("button", { name: "Rerun previous mask" }).click();
  await page.waitForFunction(() => document.querySelector('[data-testid="picture-layer"]')?.width === 1152, undefined, { timeout: 60_000 });
  assert.deepEqual(await pictureSize(page), [1152, 832], "the result has the extended size");
  assert.deepEqual(await overlayRect(page, "extender"), { x: 0, y: 0, width: 1152, height: 832 }, "the rectangle follows the new picture");

  // On one axis only the left and right edges move, and no side goes below 512.
  await page.getByRole("button", { name: "打开设置" }).click();
  await settings.getByRole("combobox", { name: "Extender" }).selectOption("x");
  await settings.getByRole("button", { name: "关闭" }).click();
  assert.deepEqual(await overlayRect(page, "extender"), { x: -288, y: 0, width: 1728, height: 832 }, "the 1.5 preset on x");
  assert.equal(await page.getByTestId("extender-n").count(), 0);
  await waitForFittedView(page);
  await dragAndCheck(page, "extender", [
    { handle: "e", by: [-1000, 0], expected: { x: -288, y: 0, width: 512, height: 832 }, why: "the right edge stops at 512" },
  ]);
}, SLOW);

test("segmentation clicks make a mask that the next run fills", async ({ newPage }) => {
  const page = await openEditor(newPage);
  await openGalleryPicture(page);
  await waitForFittedView(page);
  const before = await picturePixels(page, { x: 0, y: 0, width: 480, height: 360 });

  await page.getByTestId("plugin-InteractiveSeg").click();
  await page.getByRole("button", { name: "Accept" }).waitFor();
  const layer = await page.getByTestId("mask-layer").boundingBox();
  const at = (x, y) => [layer.x + x, layer.y + y];
  const markers = () =>
    page.getByTestId("seg-click").evaluateAll((spans) => spans.map((s) => s.style.background));

  // A positive click on the figure, a negative one on the background.
  let answered = page.waitForResponse((r) => r.url().endsWith("/run_plugin_gen_mask"));
  await page.mouse.click(...at(240, 170));
  assert.equal((await answered).status(), 200);
  await page.waitForFunction(() => {
    const c = document.querySelector('[data-testid="mask-pictures"]');
    const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;
    for (let i = 3; i < d.length; i += 4) if (d[i] > 0) return true;
    return false;
  });
  answered = page.waitForResponse((r) => r.url().endsWith("/run_plugin_gen_mask"));
  await page.mouse.click(...at(20, 20), { button: "right" });
  const second = await answered;
  assert.equal(second.status(), 200);
  assert.deepEqual(second.request().postDataJSON().clicks, [[240, 170, 1, 0], [20, 20, 0, 1]]);
  assert.deepEqual(await markers(), ["rgb(34, 197, 94)", "rgb(239, 68, 68)"], "a green and a red marker");
  assert.equal(await paintedPixels(page, "mask-layer"), 0, "clicks draw no strokes");

  await page.getByRole("button", { name: "Accept" }).click();
  await page.getByRole("button", { name: "Accept" }).waitFor({ state: "detached" });
  assert.deepEqual(await markers(), [], "the markers go with segmentation");
  const masked = await paintedPixels(page, "mask-pictures");
  assert.ok(masked > 0, "the accepted mask stays for the next run");

  await page.getByRole("button", { name: "Rerun previous mask" }).click();
  await toolbarButton(page, "Undo").and(page.locator(":enabled")).waitFor();
  assert.notDeepEqual(await picturePixels(page, { x: 0, y: 0, width: 480, height: 360 }), before, "the masked area was filled");
  assert.equal(await paintedPixels(page, "mask-pictures"), 0, "the mask was used up by the run");
}, SLOW);

test("a plugin's description shows under the header on hover, and asks for a picture first", async ({ newPage }) => {
  const page = await openEditor(newPage);
  const card = page.getByTestId("plugin-description");
  // The button's wrapper takes the pointer (the button is disabled without a picture).
  const plugin = page.getByTestId("plugin-RemoveBG").locator("..");
  const onTop = async () => {
    const box = await card.boundingBox();
    const header = await page.getByTestId("editor-header").boundingBox();
    assert.ok(box.y >= header.y + header.height, "the card sits below the header, not inside it");
    // Nothing clips or covers it: the point in its middle belongs to it.
    return card.evaluate((el, [x, y]) => el.contains(document.elementFromPoint(x, y)), [box.x + box.width / 2, box.y + box.height / 2]);
  };

  await plugin.hover();
  await card.getByText("一键移除图片中的背景").waitFor();
  await card.getByText("请先打开图片").waitFor();
  assert.ok(await onTop());

  await page.mouse.move(5, 790, { steps: 5 });
  await card.waitFor({ state: "detached" });
  await openGalleryPicture(page);
  await plugin.hover();
  await card.getByText("一键移除图片中的背景").waitFor();
  assert.equal(await card.getByText("请先打开图片").count(), 0);
  assert.ok(await onTop());
}, SLOW);

test("Escape ends the stroke being drawn: it stops growing and its release starts no run", async ({ newPage }) => {
  const page = await openEditor(newPage);
  await openGalleryPicture(page);
  await waitForFittedView(page);
  const runs = [];
  page.on("request", (request) => {
    if (request.url().endsWith("/inpaint")) runs.push(request.url());
  });
  const layer = await page.getByTestId("mask-layer").boundingBox();
  await page.mouse.move(layer.x + 100, layer.y + 100);
  await page.mouse.down();
  await page.mouse.move(layer.x + 160, layer.y + 100);
  await page.keyboard.press("Escape");
  await page.mouse.move(layer.x + 300, layer.y + 100);
  await page.mouse.up();
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const alphaAt = (x, y) =>
    page.evaluate(([px, py]) => document.querySelector('[data-testid="mask-layer"]').getContext("2d").getImageData(px, py, 1, 1).data[3], [x, y]);
  assert.ok((await alphaAt(130, 100)) > 0, "the stroke drawn before Escape stays");
  assert.equal(await alphaAt(280, 100), 0, "the stroke did not follow the pointer after Escape");

  // The next stroke runs as usual, and it is the only run.
  await paintStroke(page, { x: 100, y: 250 }, { x: 300, y: 250 });
  await toolbarButton(page, "Undo").and(page.locator(":enabled")).waitFor();
  assert.equal(runs.length, 1);
}, SLOW);
