import assert from "node:assert/strict";
import { test } from "../lib/harness.mjs";
import { openEditor, openGallery, paintStroke, picturePixels, pictureSize, toolbarButton } from "../pages/paint.mjs";

const SLOW = { timeout: 120_000 };

test("the gallery opens on 美女 and searching replaces the category's pictures", async ({ newPage }) => {
  const page = await openEditor(newPage);
  const dialog = await openGallery(page);
  assert.equal(await dialog.getByRole("tab", { selected: true }).innerText(), "美女");
  assert.equal(await dialog.getByRole("tab").count(), 20);
  await dialog.getByRole("heading", { name: "图片 (4)" }).waitFor();
  await dialog.getByPlaceholder("输入关键词搜索").fill("猫");
  await dialog.getByRole("heading", { name: "图片 (4)" }).waitFor();
  await page.waitForFunction(() => [...document.querySelectorAll('[data-testid="gallery-dialog"] img')].every((img) => img.alt.includes("猫")));
}, SLOW);

test("open a gallery picture, paint a stroke, get a result, undo, redo and save it", async ({ newPage, urls }) => {
  const page = await openEditor(newPage);
  const dialog = await openGallery(page);
  await dialog.locator("img").first().click();
  await page.getByTestId("picture-layer").waitFor();
  assert.deepEqual(await pictureSize(page), [480, 360]);

  // The figure's face: a stroke across it is filled from its surroundings.
  const box = { x: 150, y: 110, width: 180, height: 60 };
  const before = await picturePixels(page, box);
  await paintStroke(page, { x: 170, y: 140 }, { x: 310, y: 140 });
  await toolbarButton(page, "Undo").and(page.locator(":enabled")).waitFor();
  const after = await picturePixels(page, box);
  assert.notDeepEqual(after, before, "the painted area changed");
  assert.ok(await toolbarButton(page, "Show original image").isEnabled());

  await toolbarButton(page, "Undo").click();
  assert.deepEqual(await picturePixels(page, box), before, "undo shows the opened picture again");
  assert.ok(await toolbarButton(page, "Undo").isDisabled());
  await toolbarButton(page, "Redo").click();
  assert.deepEqual(await picturePixels(page, box), after, "redo brings the result back");
  assert.ok(await toolbarButton(page, "Redo").isDisabled());

  await toolbarButton(page, "Save Image").click();
  await page.getByTestId("editor-notification").getByText("Save image success").waitFor();
  const saved = await (await fetch(`${urls.inpaint}/medias?tab=output`)).json();
  assert.deepEqual(saved.map((m) => [m.name, m.width, m.height]), [["花间少女", 480, 360]]);
}, SLOW);

test("a failed run keeps the stroke and says what went wrong", async ({ newPage }) => {
  const page = await openEditor(newPage);
  const dialog = await openGallery(page);
  await dialog.locator("img").first().click();
  await page.getByTestId("picture-layer").waitFor();
  // The radius the service refuses, as if an old setting had been kept.
  await page.evaluate(() => {
    const stored = JSON.parse(localStorage.getItem("ZUSTAND_STATE"));
    stored.state.settings.cv2Radius = 0;
    localStorage.setItem("ZUSTAND_STATE", JSON.stringify(stored));
  });
  await page.reload();
  await page.getByTestId("editor-header").waitFor();
  await (await openGallery(page)).locator("img").first().click();
  await page.getByTestId("picture-layer").waitFor();
  await paintStroke(page, { x: 100, y: 100 }, { x: 200, y: 120 });
  const note = page.getByTestId("editor-notification");
  await note.getByText("Something went wrong: a field has an invalid value: cv2_radius must lie between 1 and 100").waitFor();
  assert.ok(await toolbarButton(page, "Undo").isDisabled(), "no result was added");
  const strokes = await page.evaluate(() => {
    const canvas = document.querySelector('[data-testid="mask-layer"]');
    const data = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let painted = 0;
    for (let i = 3; i < data.length; i += 4) if (data[i] > 0) painted++;
    return painted;
  });
  assert.ok(strokes > 0, "the stroke is still on the mask layer");
}, SLOW);
